#pragma once

// DocumentRecordDialog: a document's catalogue record shown read-only ("Edit" on a document until the
// document metadata editor takes its place).

#include "catalogue/records.h"

#include <QDialog>

namespace kiv::gui {

class DocumentRecordDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit DocumentRecordDialog(const catalogue::DocumentRecord& record, QWidget* parent = nullptr);
};

} // namespace kiv::gui
