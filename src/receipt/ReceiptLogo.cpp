/*
 * Reads the logo's offset, height and width and its picture from the configuration record through
 * Config, showing an error message for each read that fails. readGeometry ignores each number's
 * result, so one failed read does not stop the other two from being tried, and loadImage turns a
 * failed read or an empty stored picture into a null image.
 */
#include "receipt/ReceiptLogo.h"

#include "platform/Prompter.h"
#include "store/Config.h"

namespace tillora {

DatabaseLogoSource::DatabaseLogoSource(Connection& db, Prompter& prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

bool DatabaseLogoSource::readNumber(const char* column, int& value)
{
    if (!Config(m_db, m_prompter).readLogoNumber(QString::fromUtf8(column), value)) {
        m_prompter.message(
            QStringLiteral("logo数据打开失败！"), Prompter::defaultTitle(), Prompter::Icon::Error, nullptr);
        return false;
    }
    return true;
}

void DatabaseLogoSource::readGeometry(LogoGeometry& geometry)
{
    // Each call may show its own message, so a broken record can show up to three messages in a
    // row.
    readNumber("logo偏差", geometry.offset);
    readNumber("logo高度", geometry.height);
    readNumber("logo宽度", geometry.width);
}

QImage DatabaseLogoSource::loadImage()
{
    // The picture is read only when it is drawn.
    const auto picture = Config(m_db, m_prompter).readLogo();
    if (!picture) {
        m_prompter.message(
            QStringLiteral("logo数据打开失败！"), Prompter::defaultTitle(), Prompter::Icon::Error, nullptr);
        return QImage();
    }
    // An empty picture is not decoded; data that QImage cannot decode also gives a null image.
    return picture->isEmpty() ? QImage() : QImage::fromData(*picture);
}

} // namespace tillora
