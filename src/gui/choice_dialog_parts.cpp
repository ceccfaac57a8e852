/*
 * Makes the shared widgets of small choice dialogs and wires them to the dialog. Both functions
 * create their widget without a parent, so the caller must lay it out to give it an owner.
 */
#include "gui/choice_dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>

namespace kiv::gui {

QDialogButtonBox* okCancelRow(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QRadioButton* optionRadio(QDialog* dialog, const char* name, const QString& caption, std::function<void()> chosen)
{
    auto* button = new QRadioButton(caption);
    button->setObjectName(name);
    // clicked, unlike toggled, is not emitted by setChecked, so preselecting an option in code
    // does not run chosen.
    QObject::connect(button, &QRadioButton::clicked, dialog, [chosen = std::move(chosen)] { chosen(); });
    return button;
}

} // namespace kiv::gui
