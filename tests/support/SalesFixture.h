/*
 * Opens the sales window the way a cashier would reach it, by automatic login through an
 * AppHarness, and gives tests the window, its form, extra user rows and combo box contents. A test
 * calls open first; window and ui dereference the harness's sales window and are only valid once
 * open has returned without throwing.
 */
#pragma once

#include "app/SalesWindow.h"
#include "support/AppHarness.h"
#include "ui_SalesWindow.h"

#include <QComboBox>
#include <QStringList>

namespace tillora::test {

// The sales window opened through the automatic login of a user.
struct OpenSales {
    void open(const QString& user = QStringLiteral("admin"))
    {
        // Both settings are given to the harness before start, which is where the program reads
        // its login.
        h.configure(QStringLiteral("直接登录"), QStringLiteral("1"));
        h.configure(QStringLiteral("用户登录"), user);
        // Anything other than -1 from start, or no sales window, counts as a failed open.
        if (h.start() != -1 || !h.app->salesWindow()) {
            // What the program said instead tells why.
            QStringList said;
            // Every recorded prompter text goes into the exception message, joined with " | ".
            for (const QString& text : h.prompter.texts())
                said << text;
            throw std::runtime_error(
                "sales window did not open: " + said.join(QStringLiteral(" | ")).toStdString());
        }
    }
    void addUser(const QString& name, const QString& role)
    {
        // The row is written through a separate connection to the data directory.
        const auto db = h.dir.connect();
        if (!db->exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限) VALUES (?, ?)"), { name, role }))
            throw std::runtime_error("user not added");
    }
    SalesWindow& window() { return *h.app->salesWindow(); }
    Ui::SalesWindow& ui() { return window().ui(); }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    AppHarness h;
};

} // namespace tillora::test
