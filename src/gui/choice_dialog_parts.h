#pragma once

// Pieces the small choice dialogs ("Date search", "Size range") build themselves from.

#include <QString>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QRadioButton;

namespace kiv::gui {

// The bottom row of a choice dialog: "OK" (OkButton, the default) accepts dialog and "Cancel"
// (CancelButton) rejects it. The row belongs to dialog once laid out there.
QDialogButtonBox* okCancelRow(QDialog* dialog);
// A radio option named name with caption; a click on it runs chosen. The caller lays it out.
QRadioButton* optionRadio(QDialog* dialog, const char* name, const QString& caption, std::function<void()> chosen);

} // namespace kiv::gui
