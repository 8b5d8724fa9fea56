// TFError: the error window. Shows the failed step's summary; the details (error
// class, message and advice) appear below it when the user expands the window.
// GuiErrorSink hands reports raised on any thread to the GUI thread, where each
// opens its own error window.
//
// Threads: TFError on the GUI thread only; GuiErrorSink::report from any thread.
#pragma once
#include "platform/error_report.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace zendra::ui {

class TFError : public QDialog {
    Q_OBJECT
public:
    TFError(const localisation::TLanguageConvertor& language, const platform::ErrorReport& report,
            QWidget* parent = nullptr);

    bool expanded() const;
    QPushButton* detailsButton() const { return details_; }
    QPushButton* closeButton() const { return close_; }
    QString summary() const;
    QListWidget* detailsList() const { return list_; }

private:
    void toggle();

    UiTexts texts_;
    QLabel* summary_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* details_ = nullptr;
};

class GuiErrorSink : public QObject, public platform::ErrorSink {
    Q_OBJECT
public:
    // `parent` must live on the GUI thread; windows open over `owner` when set.
    GuiErrorSink(const localisation::TLanguageConvertor& language, QObject* parent = nullptr);

    void report(const platform::ErrorReport& error) override;
    void setOwner(QWidget* owner) { owner_ = owner; }
    // Tests: called with each window instead of running it modally.
    void setPresenter(std::function<void(TFError&)> presenter) {
        presenter_ = std::move(presenter);
    }
    // Every report shown so far (tests and the headless checks).
    const std::vector<platform::ErrorReport>& shown() const { return shown_; }

private:
    void show(const platform::ErrorReport& error);

    const localisation::TLanguageConvertor& language_;
    QPointer<QWidget> owner_;
    std::function<void(TFError&)> presenter_;
    std::vector<platform::ErrorReport> shown_;
};

} // namespace zendra::ui
