#pragma once

#include "controls/ControlsExport.h"

#include <QGroupBox>

namespace controls {

// A framed group with a caption; the controls inside are placed relative to its top left.
class CONTROLS_EXPORT GroupBox : public QGroupBox
{
    Q_OBJECT
public:
    GroupBox(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setTitle(caption); }
};

} // namespace controls
