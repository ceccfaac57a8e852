/*
 * Shows four page margins in spin boxes and converts between the centimetres of its callers and
 * the whole millimetres on screen. A caller sets the values with setMarginsCm, runs the dialog and
 * reads them with marginsCm; the buttons only set the dialog's result, so it is for the caller to
 * look at that before using the values.
 */
#include "gui/print_margin_dialog.h"

#include "gui/help_window.h"
#include "reports/print_geometry.h"
#include "util/help.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

QSpinBox* marginBox(const char* name, int minimum)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    // The spin box pulls values outside its range to the nearest limit, also when they are set
    // from code.
    box->setRange(minimum, 1000);
    return box;
}

} // namespace

PrintMarginDialog::PrintMarginDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("PrintMargin");
    setWindowTitle("Print Document");
    m_top = marginBox("TopMargin", 1);
    m_left = marginBox("LeftMargin", 0);
    m_right = marginBox("RightMargin", 0);
    m_bottom = marginBox("BottomMargin", 0);

    auto* form = new QFormLayout;
    form->addRow("Top margin", m_top);
    form->addRow("Left margin", m_left);
    form->addRow("Right margin", m_right);
    form->addRow("Bottom margin", m_bottom);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("CloseButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("All dimensions in millimeters"));
    layout->addWidget(buttons);
    installHelpKey(this, help::PrintMargins);
}

void PrintMarginDialog::setMarginsCm(const QMarginsF& cm)
{
    // A top margin of 0 cm becomes 1 mm through the box's minimum, so marginsCm then returns 0.1
    // rather than 0.
    m_left->setValue(reports::marginCmToMm(cm.left()));
    m_top->setValue(reports::marginCmToMm(cm.top()));
    m_right->setValue(reports::marginCmToMm(cm.right()));
    m_bottom->setValue(reports::marginCmToMm(cm.bottom()));
}

QMarginsF PrintMarginDialog::marginsCm() const
{
    // QMarginsF takes left, top, right, bottom, which differs from the order of the rows on
    // screen.
    return {reports::marginMmToCm(m_left->value()), reports::marginMmToCm(m_top->value()),
            reports::marginMmToCm(m_right->value()), reports::marginMmToCm(m_bottom->value())};
}

} // namespace kiv::gui
