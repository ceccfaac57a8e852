#pragma once

// Keyboard mnemonics ("&" before a letter) for controls whose captions come without one.

#include <QString>

namespace kiv::gui {

// The caption with an "&" before the first letter that `used` does not hold yet (compared without
// letter case): a letter that starts a word first, then any letter. The letter is added to used,
// so the controls of one dialog get distinct Alt keys. A caption that already has a mnemonic, or
// has no free letter, comes back unchanged (its own mnemonic is still added to used).
QString withMnemonic(const QString& caption, QString& used);

} // namespace kiv::gui
