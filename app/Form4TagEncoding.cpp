// The "Tag Encoding" choice of the Additional Options dialog: "Auto" or one of
// the common charsets the sources' tags may be in.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "Form4.h"
#include "TagCharset.h"

void TForm4::CreateTagEncodingChoice() {
  LabelTagEncoding = new QLabel("Tag Encoding :", GroupBox1);
  LabelTagEncoding->setObjectName("LabelTagEncoding");
  LabelTagEncoding->adjustSize();
  LabelTagEncoding->move(12, 118);
  ComboTagEncoding = new QComboBox(GroupBox1);
  ComboTagEncoding->setObjectName("ComboTagEncoding");
  for (const component::TTagCharset& charset : component::TagCharsets())
    ComboTagEncoding->addItem(QString::fromUtf8(charset.Name.data(), charset.Name.size()));
  ComboTagEncoding->setCurrentIndex(0);
  ComboTagEncoding->setGeometry(100, 114, 150, 22);
}

std::string TForm4::TagEncoding() const {
  return ComboTagEncoding->currentText().toStdString();
}

void TForm4::SetTagEncoding(const QString& name) {
  const int index = ComboTagEncoding->findText(name, Qt::MatchFixedString);
  ComboTagEncoding->setCurrentIndex(index < 0 ? 0 : index);
}
