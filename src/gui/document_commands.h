#pragma once

// The document list's commands on the documents' files: "View document", "Delete", "Summary
// information" and "Write summary information" on the selected rows, and the file list's commands
// "Copy", "Cut", "Paste" (document list and folder tree), "Send" > "Any folder" and "Send" > "As
// email attachment" (file_list_commands.h). Each gathers the selected rows and the window's state,
// calls one core function and shows what it reports; failures are kiv::Error shown in the error box.

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class CatalogueBrowser;
class MainWindow;
struct CommandContext;

// Sets the handlers of those commands on the window's presenter (the file list's through
// bindFileListCommands). window, catalogue and browser must outlive the handlers; the browser must
// list the same catalogue.
void bindDocumentCommands(MainWindow& window, catalogue::Store& catalogue, CatalogueBrowser& browser);
// The same over the session's catalogue: the program's wiring.
void bindDocumentCommands(const CommandContext& context);

} // namespace kiv::gui
