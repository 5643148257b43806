// Which texts of a window do not fit the rectangle they are drawn in: labels,
// buttons, check boxes, group box titles, the list's header sections and the
// status bar's panels.
#pragma once

#include <QStringList>

class QWidget;

// One line per clipped text: "ObjectName: 'text' needs W x H, has w x h".
QStringList ClippedTexts(const QWidget& window);
