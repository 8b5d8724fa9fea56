// Benchmark: the database round trips and the wall time of each window action
// (log-in to the shown main window, expanding a group, selecting a PLU, the PLU
// editor's open, save and close, the search by name, every settings and
// device window) on the real windows, offscreen, against a catalogue that is
// already filled (bench/wan_windows.sh fills it).
//
// Usage: bench_wan_windows DATABASE-URL GROUP PLU [RUNS]
// Prints one line per action: "action<TAB>round trips<TAB>median ms". Round
// trips come from the program's own counter (ZENDRA_SQL_TRACE, switched on
// here): the window connection's, plus those of connections closed meanwhile.
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/catalogue_tree.h"
#include "ui/main/tree_form.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace zendra;

struct Sample {
    qint64 roundTrips = 0;
    double ms = 0;
};

// Round trips and time from construction to each take().
class Meter {
public:
    explicit Meter(const catalogue::TDM1& dm) : dm_(dm) { restart(); }
    void restart() {
        start_ = roundTrips();
        timer_.restart();
    }
    Sample take() {
        const Sample sample{roundTrips() - start_, double(timer_.nsecsElapsed()) / 1e6};
        restart();
        return sample;
    }

private:
    qint64 roundTrips() const {
        qint64 total = 0;
        if (const auto live = dm_.connection().traceCounts())
            total += live->roundTrips;
        if (const auto closed = dm_.database().traceTotals())
            total += closed->roundTrips;
        return total;
    }
    const catalogue::TDM1& dm_;
    qint64 start_ = 0;
    QElapsedTimer timer_;
};

// The action names in the order they were first measured, with their samples.
class Results {
public:
    void add(const QString& action, const Sample& sample) {
        if (!samples_.contains(action))
            order_.push_back(action);
        samples_[action].push_back(sample);
    }
    void print() const {
        for (const QString& action : order_) {
            std::vector<Sample> samples = samples_.at(action);
            std::sort(samples.begin(), samples.end(),
                      [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
            const Sample& median = samples[(samples.size() - 1) / 2];
            // The most round trips of any run: the first may fill caches.
            qint64 most = 0;
            for (const Sample& sample : samples)
                most = std::max(most, sample.roundTrips);
            std::printf("%s\t%lld\t%.1f\n", qPrintable(action), static_cast<long long>(most),
                        median.ms);
        }
    }

private:
    std::vector<QString> order_;
    std::map<QString, std::vector<Sample>> samples_;
};

// Runs `trigger`; while the modal window it opens is shown, `inside` gets it,
// then it is closed. Returns once the command has returned.
void withModal(const std::function<void()>& trigger, const std::function<void(QWidget&)>& inside) {
    bool seen = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->done(QMessageBox::Cancel); // a warning of the bench's own data
            return;
        }
        seen = true;
        inside(*modal);
        if (modal->isVisible())
            modal->close();
    });
    watch.start();
    trigger();
}

void run(catalogue::TDM1& dm, int group, qint64 plu, int turn, Results& results) {
    Meter meter(dm);
    if (!dm.LogIn(QStringLiteral("svcx"), QStringLiteral("svcx")))
        return;
    ui::TTreeForm window(dm, ui::TreeFormOptions{false, {}, {}});
    window.show();
    QApplication::processEvents();
    results.add(QStringLiteral("log-in to the shown main window"), meter.take());

    ui::CatalogueTree* tree = window.tree();
    QTreeWidgetItem* groupItem = tree->groupItem(group);
    if (!groupItem) {
        std::fprintf(stderr, "wan_windows: no group %d\n", group);
        return;
    }
    meter.restart();
    groupItem->setExpanded(true);
    QApplication::processEvents();
    results.add(QStringLiteral("expanding a group of %1 PLUs").arg(groupItem->childCount()),
                meter.take());

    meter.restart();
    tree->setCurrentItem(tree->pluItem(plu));
    QApplication::processEvents();
    results.add(QStringLiteral("selecting a PLU"), meter.take());

    meter.restart();
    withModal([&] { window.PropertiesCommand(); },
              [&](QWidget& modal) {
                  results.add(QStringLiteral("opening the PLU editor"), meter.take());
                  auto* editor = qobject_cast<ui::TFOptions*>(&modal);
                  if (!editor)
                      return;
                  auto* price = editor->findChild<QLineEdit*>(QStringLiteral("price"));
                  price->setText(QLocale::system().toString(1.25 + turn, 'f', 2));
                  meter.restart();
                  editor->button(QStringLiteral("save"))->click();
                  results.add(QStringLiteral("saving one PLU (one price)"), meter.take());
                  meter.restart();
                  editor->button(QStringLiteral("close"))->click();
              });
    results.add(QStringLiteral("closing the PLU editor"), meter.take());

    meter.restart();
    window.searchField()->setText(QStringLiteral("Product number %1").arg(plu + 1));
    window.searchByName()->setChecked(true);
    window.Search();
    QApplication::processEvents();
    results.add(QStringLiteral("search by name"), meter.take());

    // Each window as its command opens it; the time runs until it is shown.
    const std::pair<const char*, const char*> windows[] = {
        {"settings: scale settings", "scalesSettings"},
        {"settings: scale passwords", "scalesPasswords"},
        {"settings: packers", "packersSettings"},
        {"settings: labellers", "markiratorsSettings"},
        {"settings: HI-700", "hi700Settings"},
        {"settings: database and import", "databaseSettings"},
        {"settings: keyboard layouts", "layouts"},
        {"settings: users", "administrator"},
        {"devices: device list", "devices"},
        {"devices: upload configuration", "loadingConfiguration"},
        {"devices: upload objects", "objects"},
        {"devices: scale operators", "scaleOperators"},
    };
    for (const auto& [label, name] : windows) {
        QAction* command = window.action(QString::fromLatin1(name));
        if (!command || !command->isEnabled())
            continue;
        meter.restart();
        withModal([&] { command->trigger(); },
                  [&](QWidget&) { results.add(QString::fromLatin1(label), meter.take()); });
    }
    tree->setCurrentItem(tree->groupItem(group));
    QApplication::processEvents();
    meter.restart();
    withModal([&] { window.action(QStringLiteral("bindPlu"))->trigger(); },
              [&](QWidget&) {
                  results.add(QStringLiteral("devices: binding of a group"), meter.take());
              });
    meter.restart();
    window.action(QStringLiteral("monitoring"))->trigger();
    QApplication::processEvents();
    results.add(QStringLiteral("devices: monitoring"), meter.take());
    if (window.monitorWindow())
        window.monitorWindow()->close();
    window.close();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_wan_windows DATABASE-URL GROUP PLU [RUNS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZENDRA_SQL_TRACE", "1");
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    QApplication app(argc, argv);
    const int group = std::atoi(argv[2]);
    const qint64 plu = std::atoll(argv[3]);
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    const localisation::TLanguageConvertor language;
    platform::CollectingErrorSink errors;
    catalogue::TDM1Options options;
    options.databaseUrl = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer started;
    started.start();
    catalogue::TDM1 dm(language, errors, options);
    if (!dm.connected()) {
        std::fprintf(stderr, "wan_windows: no database\n");
        return 1;
    }
    Results results;
    results.add(QStringLiteral("start-up of the data module"),
                {dm.connection().traceCounts().value_or(catalogue::SqlCounts{}).roundTrips,
                 double(started.nsecsElapsed()) / 1e6});
    for (int turn = 0; turn < runs; ++turn)
        run(dm, group, plu, turn, results);
    results.print();
    for (const platform::ErrorReport& report : errors.reports())
        std::fprintf(stderr, "wan_windows: %s: %s\n", qPrintable(report.summary),
                     qPrintable(report.details));
    return 0;
}
