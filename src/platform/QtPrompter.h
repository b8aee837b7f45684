#pragma once

#include "Prompter.h"

namespace tillora {

// The program's real message boxes and file dialogs, as modal Qt widgets. One
// instance serves the whole run, so that the file dialogs remember their folder.
class QtPrompter final : public Prompter {
public:
    void message(const QString& text, const QString& title, Icon icon, QWidget* owner) override;
    bool askYesNo(const QString& text, const QString& title, Icon icon, QWidget* owner,
        Default defaultButton = Default::Yes) override;
    QString openFile(const FileDialog& dialog, QWidget* owner) override;
    QString saveFile(const FileDialog& dialog, QWidget* owner) override;

private:
    QString runFileDialog(const FileDialog& dialog, QWidget* owner, bool save);

    QString m_lastFolder; // of the last accepted file dialog, for this run
};

} // namespace tillora
