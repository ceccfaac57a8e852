#pragma once

// The margins dialog of the print preview ("Print Document"): the four page margins in whole
// millimetres, "Top margin" 1 to 1000, the others 0 to 1000.

#include <QDialog>
#include <QMarginsF>

class QSpinBox;

namespace kiv::gui {

class PrintMarginDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit PrintMarginDialog(QWidget* parent = nullptr);

    // Shows margins given in centimetres (left, top, right, bottom) as the nearest whole millimetres.
    void setMarginsCm(const QMarginsF& cm);
    // The dialog's values as centimetres (a value of n millimetres is n / 10 cm).
    QMarginsF marginsCm() const;

  private:
    QSpinBox* m_top;
    QSpinBox* m_left;
    QSpinBox* m_right;
    QSpinBox* m_bottom;
};

} // namespace kiv::gui
