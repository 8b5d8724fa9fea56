// Fixture of the window tests: a data module on each engine (logged in as the
// built-in administrator unless a test logs in otherwise), helpers that insert
// catalogue rows, and an answerer for the message boxes a window opens.
#pragma once
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <deque>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zendra::test {

// Answers every message box that opens while it lives, in order, with the
// given buttons (Escape once they run out), and keeps what each box said.
class MessageBoxAnswerer : public QObject {
public:
    explicit MessageBoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
        : answers_(std::move(answers)) {
        connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
        timer_.start(5);
    }
    QStringList texts;
    QStringList captions;

private:
    void answer() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            texts << box->text();
            captions << box->windowTitle();
            QMessageBox::StandardButton button = QMessageBox::Cancel;
            if (!answers_.empty()) {
                button = answers_.front();
                answers_.pop_front();
            }
            if (QAbstractButton* chosen = box->button(button))
                chosen->click();
            else
                box->done(button);
            return;
        }
    }
    std::deque<QMessageBox::StandardButton> answers_;
    QTimer timer_;
};

class UiTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(dm().connected()) << reportsText();
    }
    void logIn(bool administrator = true) {
        ASSERT_TRUE(administrator ? dm().LogIn(QStringLiteral("svcx"), QStringLiteral("svcx"))
                                  : dm().LogInServerMode());
    }
    void addDepartment(int code, const QString& name = {}) {
        sql(QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (?, ?)"),
            {code, name.isEmpty() ? QStringLiteral("Dept %1").arg(code) : name});
    }
    void addGroup(int code, int department, const QString& name = {}) {
        sql(QStringLiteral(
                "insert into TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) values (?, ?, ?)"),
            {code, department, name.isEmpty() ? QStringLiteral("Group %1").arg(code) : name});
    }
    void addPlu(qint64 number, int group, const QString& name = QStringLiteral("Cheese")) {
        sql(QStringLiteral("insert into TPLU (PLUNUMBER, ARTNR, WGRP, COMMODITY1, COMMODITY2, "
                           "COMMODITY3, COMMODITY4, BAR_TYPE, GOODSTYPE, UNITPRICE) "
                           "values (?, ?, ?, ?, '', '', '', 0, 0, 1.5)"),
            {number, QStringLiteral("A%1").arg(number), group, name});
    }
    QVariant value(const QString& statement, const QVariantList& params = {}) {
        QSqlQuery query = sql(statement, params);
        return query.next() ? query.value(0) : QVariant();
    }
};

// Windows shown with the shipped language file, in Russian or Georgian, on a
// data module of their own logged in as the administrator.
class LocalisedUiTest : public UiTest {
protected:
    // The shipped file names its language in the first line ("!R"); "!G" switches it.
    std::unique_ptr<catalogue::TDM1> openIn(bool georgian) {
        QByteArray file = localisation::builtInLanguageFile();
        if (georgian)
            file.replace("!R", "!G");
        language_.LoadLanguageData(file);
        catalogue::TDM1Options options;
        options.databaseUrl = scratch().url();
        auto dm = std::make_unique<catalogue::TDM1>(language_, errors(), options);
        EXPECT_TRUE(dm->connected()) << reportsText();
        EXPECT_TRUE(dm->LogIn(QStringLiteral("svcx"), QStringLiteral("svcx")));
        return dm;
    }

    localisation::TLanguageConvertor language_;
};

} // namespace zendra::test
