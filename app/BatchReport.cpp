/*
 * Turns batch figures into the window's texts, keeping no state; BatchProgressText formats its
 * clocks with ClockText, and BatchEndText counts all rows but names only those that did not
 * finish.
 */
#include "BatchReport.h"

#include <QLocale>
#include <QStringList>

QString SizeText(int64_t bytes) {
  return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

// Negative times show as 0:00; minutes get two digits only once hours appear, so 65 gives "1:05"
// and 3723 gives "1:02:03".
QString ClockText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  const QString rest = QString("%1:%2")
                           .arg(minutes, hours ? 2 : 1, 10, QChar('0'))
                           .arg(seconds % 60, 2, 10, QChar('0'));
  return hours ? QString::number(hours) + ":" + rest : rest;
}

QString FileOfText(const TBatchFigures& figures) {
  return QString("Converting file %1 of %2").arg(figures.Started).arg(figures.Total);
}

QString BatchProgressText(const TBatchFigures& figures) {
  QString text =
      QString("%1% · %2 elapsed").arg(figures.Percent).arg(ClockText(figures.ElapsedSeconds));
  if (figures.Percent > 0 && figures.Percent < 100) {
    // Assumes the rest takes as long per percent as so far: 72 s at 37% gives 72 × 63 / 37 = 122
    // s, "2:02".
    const int64_t left = figures.ElapsedSeconds * (100 - figures.Percent) / figures.Percent;
    text += " · about " + ClockText(left) + " left";
  }
  return text;
}

QString BatchEndText(const TBatchOutcome& outcome) {
  const int total = outcome.Done + outcome.Failed + outcome.Aborted;
  QStringList parts;
  if (outcome.Failed) parts << QString("%1 failed").arg(outcome.Failed);
  if (outcome.Aborted) parts << QString("%1 aborted").arg(outcome.Aborted);
  return QString("Not All Conversions Completed\n%1 of %2 %3: ")
             .arg(outcome.Failed + outcome.Aborted)
             .arg(total)
             .arg(total == 1 ? "file" : "files") +
         parts.join(", ") + ".";
}
