#include "QtPrompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tillora {

namespace {

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::None:
        return QMessageBox::NoIcon;
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void QtPrompter::message(const QString& text, const QString& title, Icon icon, QWidget* owner)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, owner);
    box.exec();
}

bool QtPrompter::askYesNo(
    const QString& text, const QString& title, Icon icon, QWidget* owner, Default defaultButton)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(defaultButton == Default::No ? QMessageBox::No : QMessageBox::Yes);
    // Closing the box or pressing Escape counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The dialogs of one run open in the folder of the last accepted one, so that a
// cashier who saved a backup somewhere finds that place again. A proposed name
// that is only a file name is proposed in that folder too.
QString QtPrompter::runFileDialog(const FileDialog& dialog, QWidget* owner, bool save)
{
    QFileDialog box(owner, dialog.title);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!dialog.filter.isEmpty())
        box.setNameFilter(dialog.filter);
    QString suffix = dialog.defaultSuffix;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    box.setDefaultSuffix(suffix);
    if (!m_lastFolder.isEmpty())
        box.setDirectory(m_lastFolder);
    if (!dialog.proposedName.isEmpty()) {
        const bool bareName = QFileInfo(dialog.proposedName).fileName() == dialog.proposedName;
        box.selectFile(bareName && !m_lastFolder.isEmpty() ? QDir(m_lastFolder).filePath(dialog.proposedName)
                                                           : dialog.proposedName);
    }
    if (box.exec() != QDialog::Accepted)
        return {};
    const QString chosen = box.selectedFiles().value(0);
    if (!chosen.isEmpty())
        m_lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString QtPrompter::openFile(const FileDialog& dialog, QWidget* owner)
{
    return runFileDialog(dialog, owner, false);
}

QString QtPrompter::saveFile(const FileDialog& dialog, QWidget* owner)
{
    return runFileDialog(dialog, owner, true);
}

} // namespace tillora
