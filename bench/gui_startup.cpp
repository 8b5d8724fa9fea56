// Benchmark: creating and showing the main window over a catalogue of 100,000
// PLUs (SQLite, private XDG folders, offscreen unless a display is given).
// The tree reads departments and groups only, so the time must stay far below
// one second whatever the number of PLUs.
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"
#include "ui/main/tree_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

// Fills a throwaway catalogue with one department, 200 groups and the requested number of PLUs
// spread over those groups. It then times two steps separately: constructing and showing the main
// tree window, and expanding group 1. The exit status depends only on the first time, so a script
// can treat a window that takes a second or more to appear as a failure.
int main(int argc, char* argv[]) {
    using namespace zendra;
    // With neither a display nor a chosen platform plugin, QApplication could not start, so the
    // offscreen platform is forced.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int pluCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir home;
    // The three XDG variables are set before QApplication and the catalogue objects below are
    // created.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    QApplication app(argc, argv);

    const localisation::TLanguageConvertor language;
    platform::CollectingErrorSink errors;
    catalogue::TDM1 dm(language, errors);
    // A missing connection or a failed login exits with 1 before any row is inserted.
    if (!dm.connected() || !dm.LogIn(QStringLiteral("svcx"), QStringLiteral("svcx"))) {
        std::fprintf(stderr, "gui_startup: no database\n");
        return 1;
    }
    constexpr int kGroups = 200;
    QSqlDatabase db = dm.connection().db();
    // One transaction covers every insert up to the commit below, so the rows are not committed
    // one by one.
    db.transaction();
    QSqlQuery query(db);
    query.exec(QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (1, 'Shop')"));
    query.prepare(QStringLiteral(
        "insert into TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) values (?, 1, ?)"));
    for (int group = 1; group <= kGroups; ++group) {
        query.addBindValue(group);
        query.addBindValue(QStringLiteral("Group %1").arg(group));
        query.exec();
    }
    query.prepare(QStringLiteral("insert into TPLU (PLUNUMBER, ARTNR, WGRP, COMMODITY1, BAR_TYPE) "
                                 "values (?, ?, ?, ?, 0)"));
    for (int plu = 1; plu <= pluCount; ++plu) {
        query.addBindValue(plu);
        query.addBindValue(QString::number(plu));
        // Spreads PLUs round-robin over groups 1 to 200: PLU 1 goes to group 2, PLU 199 to group
        // 200 and PLU 200 to group 1, so with 100,000 PLUs each group holds 500, the figure
        // pluCount / kGroups printed below.
        query.addBindValue(plu % kGroups + 1);
        query.addBindValue(QStringLiteral("Article %1").arg(plu));
        if (!query.exec()) {
            std::fprintf(stderr, "gui_startup: %s\n", qPrintable(query.lastError().text()));
            return 1;
        }
    }
    db.commit();

    QElapsedTimer timer;
    timer.start();
    ui::TTreeForm window(dm, ui::TreeFormOptions{false, {}});
    window.show();
    // Processing pending events lets the show and first layout run, so that they count in shownMs.
    QApplication::processEvents();
    const qint64 shownMs = timer.elapsed();
    timer.restart();
    // The expansion is timed after the restart above, so it is reported apart from the startup
    // figure.
    window.tree()->groupItem(1)->setExpanded(true);
    const qint64 groupMs = timer.elapsed();
    std::printf("main window with %d PLUs shown in %lld ms; a group of %d PLUs expanded in %lld "
                "ms\n",
                pluCount, static_cast<long long>(shownMs), pluCount / kGroups,
                static_cast<long long>(groupMs));
    // Only the showing time decides the exit status; the expansion time is printed but never
    // checked.
    return shownMs < 1000 ? 0 : 1;
}
