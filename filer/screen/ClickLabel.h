// ClickLabel: a caption on the filing screen that acts when clicked, with its access key underlined.
#pragma once

#include <QPushButton>

// A flat button that reads as a label: it shows "&" as the underlined access key, takes the
// keyboard focus like any button, and emits clicked().
class ClickLabel : public QPushButton {
    Q_OBJECT
public:
    ClickLabel(const QString &caption, QWidget *parent);
};
