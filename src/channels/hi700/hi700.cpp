// THi700 and its run over the device list (see hi700.h).
#include "channels/hi700/hi700.h"

#include "catalogue/operations/busy_flag.h"
#include "catalogue/operations/operation_context.h"
#include "channels/hi700/hi700_catalogue.h"
#include "channels/hi700/hi700_documents.h"
#include "channels/hi700/hi700_templates.h"
#include "platform/paths.h"
#include "platform/printable_text.h"
#include "platform/progress_throttle.h"
#include "platform/safe_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace zendra::channels {
namespace {

// Status codes posted for the current device: 1002 when its turn starts, 24 when another
// workstation has it marked busy, 14 when loading begins, 22 when a stop cut the upload short, 7
// for a database failure, 0 when the exchange finished.
constexpr std::uint16_t kStatusDone = 0;
constexpr std::uint16_t kStatusDatabase = 7;
constexpr std::uint16_t kStatusLoading = 14;
constexpr std::uint16_t kStatusInterrupted = 22;
constexpr std::uint16_t kStatusBusy = 24;
constexpr std::uint16_t kStatusDeviceStart = 1002;

// The request's job code chooses what run() does: 0 is the PLU upload, 9 the ingredient upload, 13
// clearing the device's new-PLU table.
constexpr int kJobPlu = 0;
constexpr int kJobIngredients = 9;
constexpr int kJobClear = 13;

// A log whose file has grown beyond kHi700LogLimit is deleted before it is opened, so it starts
// anew; an empty directory gives a logger with an empty path.
std::unique_ptr<supervision::TDebugLogger> openLog(const QString& dir, const QString& name) {
    if (dir.isEmpty())
        return std::make_unique<supervision::TDebugLogger>(QString());
    platform::ensureDir(dir);
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo(path).size() > kHi700LogLimit)
        QFile::remove(path);
    return std::make_unique<supervision::TDebugLogger>(path);
}

QString durationText(qint64 ms) {
    // Milliseconds as clock time; for example, 83456 ms gives "00:01:23.456".
    return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString quoted(const QString& step) {
    // The log line that marks a step as finished, with the step's name in quotes.
    return QStringLiteral("Завершена \"") + step + QLatin1Char('"');
}

// Closes the link when the device's work ends, however it ends.
class OpenLink {
public:
    // open() is called once, in the constructor; the destructor calls close() even when that open
    // failed.
    explicit OpenLink(hi700::Hi700Link& link) : link_(link), open_(link.open()) {}
    ~OpenLink() { link_.close(); }
    OpenLink(const OpenLink&) = delete;
    OpenLink& operator=(const OpenLink&) = delete;
    explicit operator bool() const { return open_; }

private:
    hi700::Hi700Link& link_;
    bool open_;
};

} // namespace

Hi700Environment hi700Environment(const ChannelEnvironment& environment,
                                  const core::JobRequest& request) {
    std::optional<int> selected;
    // The selected device is asked for only by the clear job; callbacks that are not set give
    // default settings and user number 0.
    if (request.jobCode == kJobClear && environment.selectedDevice)
        selected = environment.selectedDevice();
    return Hi700Environment{
        environment.database,
        environment.settings ? environment.settings() : catalogue::Settings(),
        environment.language,
        environment.errors,
        environment.echo,
        environment.currentUserId ? environment.currentUserId() : 0,
        selected,
        platform::dataDir(),
        platform::stateDir(),
    };
}

// One run of a HI-700 job on the job thread.
class Hi700Run {
public:
    // context_ is declared before busy_, so it is built first; busy_ is built from it and must
    // stay after it.
    Hi700Run(THi700& job, const catalogue::Connection& connection, hi700::Hi700Link& link)
        : job_(job), env_(job.environment_),
          connection_(connection), context_{connection, env_.settings, env_.errors, env_.language},
          busy_(context_), link_(link), progress_(job.sink_, std::uint16_t(job.request_.jobCode)),
          options_(hi700::Options::from(env_.settings.Markirator)) {}

    // The bound HI-700 devices the job is limited to.
    std::vector<hi700::Device> bound() const {
        // The HI-700 devices bound to the current user, cut down to the devices named in the
        // request when it names any.
        return core::onlyChosen(
            hi700::boundDevices(connection_.db(), connection_.dialect(), env_.userId),
            job_.request_.devices);
    }

    void run() {
        switch (job_.request_.jobCode) {
        // In the PLU job, a false from serveDevice ends the whole job. The ingredient job ignores
        // the result, so every bound device is tried.
        case kJobPlu:
            for (const hi700::Device& device : bound())
                if (!serveDevice(device, &Hi700Run::pluExchange, &Hi700Run::preparePluUpload))
                    return;
            return;
        case kJobIngredients:
            for (const hi700::Device& device : bound())
                serveDevice(device, &Hi700Run::ingredientExchange);
            return;
        case kJobClear:
            // Without a selected device the clear job does nothing.
            if (env_.selectedDevice)
                for (const hi700::Device& device :
                     core::onlyChosen(hi700::selectedDevice(connection_.db(), *env_.selectedDevice),
                                      job_.request_.devices))
                    serveDevice(device, &Hi700Run::clearExchange);
            return;
        default:
            return;
        }
    }

private:
    // What an exchange asks of the job: go on with the next device or end the job.
    enum class Next { Continue, EndJob };
    using Exchange = Next (Hi700Run::*)();
    // What is read before the device is touched; nullopt when all is ready.
    using Prepare = std::optional<Next> (Hi700Run::*)();

    // False when the job is to end without serving further devices.
    bool serveDevice(const hi700::Device& device, Exchange exchange, Prepare prepare = nullptr) {
        // The link is pointed at the device first, so every status and text that follows is posted
        // for this device.
        link_.setDevice(device.number, device.ip);
        progress_.setDevice(std::uint32_t(device.number));
        link_.postStatus(kStatusDeviceStart);
        // The busy test comes before prepare, so nothing is read for a device that another
        // workstation holds.
        if (busy_.IsBusy(device.number)) {
            link_.postStatus(kStatusBusy);
            return true;
        }
        // A prepare step that returns a value skips the device (Continue) or ends the job (EndJob)
        // before anything is sent or marked.
        if (prepare)
            if (const std::optional<Next> refused = (this->*prepare)())
                return *refused == Next::Continue;
        // The mark is taken only after preparation; the guard releases it when the device's work
        // ends, exceptions included.
        catalogue::BusyMarkGuard mark(busy_, device.number);
        if (!mark.acquire()) {
            // Another workstation marked it since the test, or the mark could not be written.
            link_.postStatus(busy_.IsBusy(device.number) ? kStatusBusy : kStatusDatabase);
            return true;
        }
        // The link is opened only after the mark is held. A failed open skips the device, and the
        // mark is released when this scope ends.
        OpenLink open(link_);
        if (!open)
            return true;
        return (this->*exchange)() == Next::Continue;
    }

    // Lines may carry what the device said.
    void log(const QString& line) { job_.progressLog_->write(platform::printableText(line)); }

    // The device's answer to a document it did not accept, shown and logged.
    void reportRefusal(const QString& fileName) {
        // lastReply() is the device's answer to the refused document, both logged and posted as
        // text.
        log(QStringLiteral("Не принят ") + fileName + QStringLiteral(": ") + link_.lastReply());
        link_.postText(link_.lastReply());
    }

    void sendClearCommands() {
        log(QStringLiteral("Clear PLU list started..."));
        // The deselect result is ignored; only the answer to deleting the new-PLU table is kept,
        // for clearExchange to check.
        link_.exchange(hi700::deselectCommand());
        lastClearResult_ = link_.exchange(hi700::deleteNewPluCommand());
        log(QStringLiteral("Clear PLU list finished"));
    }

    Next clearExchange() {
        sendClearCommands();
        // A refused clear is reported but does not stop the job; the next device is still served.
        if (lastClearResult_ != hi700::Hi700Link::Result::Accepted)
            link_.postText(QStringLiteral("Не удалось очистить таблицу NewPLU"));
        else
            link_.postStatus(kStatusDone);
        return Next::Continue;
    }

    // Everything the PLU upload sends is read and checked before the device is
    // touched: the clear commands empty it, and a file that cannot be used would
    // leave it with no PLUs at all.
    std::optional<Next> preparePluUpload() {
        // Preparation runs again for each device, so the fixed files are read afresh every time. A
        // missing or empty fixed file ends the whole job, because it would fail for every device
        // in the same way.
        fixedFiles_.clear();
        for (const char* file : {"Code128.xml", "AiXml.xml", "AiXmlFields.xml"}) {
            const QString name = hi700::templateName(QLatin1String(file));
            QByteArray bytes;
            if (!hi700::readTemplate(env_.workDir, QLatin1String(file), &bytes) ||
                bytes.isEmpty()) {
                link_.postText(QStringLiteral("Ошибка открытия файла ") + name);
                return Next::EndJob;
            }
            fixedFiles_.emplace_back(name, std::move(bytes));
        }
        // The templates are rebuilt for each device. A failure here skips only this device; the
        // job goes on to the next one.
        batch_ = prepareTemplates();
        if (!batch_) {
            link_.postText(QStringLiteral("Не удалось загрузить товары на устройство"));
            return Next::Continue;
        }
        return std::nullopt;
    }

    Next pluExchange() {
        sendClearCommands(); // a refused clear does not stop the upload
        log(QStringLiteral(" Отправка Code128 + Ai + AiFields ... "));
        // The fixed files are sent in the order they were read. Any result other than Accepted
        // ends the job. Only Rejected also shows the device's reply, because Failed has no reply
        // to show.
        for (const auto& [name, bytes] : fixedFiles_) {
            log(QStringLiteral("Отправка ") + name + QStringLiteral(" ..."));
            const auto result = link_.exchange(bytes);
            if (result != hi700::Hi700Link::Result::Accepted) {
                if (result == hi700::Hi700Link::Result::Rejected)
                    reportRefusal(name);
                link_.postText(QStringLiteral("Не удалось загрузить ") + name);
                return Next::EndJob;
            }
            log(quoted(QStringLiteral("Отправка ") + name));
        }
        log(QStringLiteral(" Завершена - Отправка Code128 + Ai + AiFields "));
        // Each outcome returns Continue, so a failed upload on one device does not keep the job
        // from serving the others.
        switch (uploadPlus(*batch_)) {
        case Outcome::Done:
            link_.postStatus(kStatusDone);
            break;
        case Outcome::Failed:
            link_.postText(QStringLiteral("Не удалось загрузить товары на устройство"));
            break;
        case Outcome::Stopped:
            link_.postStatus(kStatusInterrupted);
            break;
        }
        return Next::Continue;
    }

    enum class Outcome { Done, Failed, Stopped };

    std::optional<hi700::Batch> prepareTemplates() {
        log(QStringLiteral("Подготовка шаблонов ..."));
        // The five templates named in Batch::kFiles, read in order. The first one that cannot be
        // read is named in the posted text. A template error from fromTemplates is posted as it
        // comes.
        std::array<QByteArray, 5> templates;
        for (std::size_t i = 0; i < templates.size(); ++i) {
            const QString file = QLatin1String(hi700::Batch::kFiles[i]);
            if (!hi700::readTemplate(env_.workDir, file, &templates[i])) {
                link_.postText(QStringLiteral("Ошибка шаблона загрузки шаблона ") +
                               hi700::templateName(file));
                return std::nullopt;
            }
        }
        QString error;
        auto batch = hi700::Batch::fromTemplates(templates, options_, &error);
        if (!batch) {
            link_.postText(error);
            return std::nullopt;
        }
        log(quoted(QStringLiteral("Подготовка шаблонов")));
        return batch;
    }

    Outcome uploadPlus(hi700::Batch& batch) {
        log(QStringLiteral(" procedure UploadPLU started"));
        // The PLUs are read for the device the link is currently pointed at.
        const std::vector<hi700::PluData> plus =
            hi700::devicePlus(connection_.db(), link_.device());
        link_.postStatus(kStatusLoading);
        progress_.setMaximum(std::uint32_t(plus.size()));
        log(QStringLiteral("Всего будет загружено товаров - %1").arg(plus.size()));

        QElapsedTimer batchTime;
        std::uint32_t done = 0;
        for (const hi700::PluData& plu : plus) {
            // Stop is checked before each PLU; a partly filled batch is dropped, not sent.
            if (job_.stop_)
                return Outcome::Stopped; // what was prepared is not sent
            ++done;
            job_.pluLog_->write(QStringLiteral(" %1\t\tPLU №%2").arg(done).arg(plu.number));
            // The batch timer starts when the first PLU goes into an empty batch, so the logged
            // time covers preparing and sending that batch.
            if (batch.count() == 0) {
                log(QStringLiteral("Подготовка порции товаров ..."));
                batchTime.start();
            }
            batch.add(plu);
            // Progress moves only after a batch is accepted. For example, with a batch size of 80
            // and 200 PLUs, the position goes 80, 160, then 200 after the 40 left over are sent.
            if (batch.count() == hi700::kBatchSize) {
                log(QStringLiteral("Порция товаров - 80 штук подготовлена. Отправка ..."));
                if (!sendBatch(batch))
                    return Outcome::Failed;
                job_.sink_.post(platform::currentRecordNotification(done));
                progress_.position(done);
                progress_.flush();
                log(quoted(QStringLiteral("Порция товаров")) +
                    QStringLiteral(" Время выполнения - ") + durationText(batchTime.elapsed()));
            }
        }
        if (batch.count() > 0) {
            log(QStringLiteral("Остаток данных. Отправка ..."));
            if (!sendBatch(batch))
                return Outcome::Failed;
            // The position counts the PLUs the device took, the last ones too.
            progress_.position(done);
            progress_.flush();
            log(QStringLiteral("Завершено. (Отправка остатков) Время выполнения - ") +
                durationText(batchTime.elapsed()));
        }
        // Posted after every batch went through, including when the device has no PLUs and `done`
        // is 0.
        job_.sink_.post(platform::currentRecordNotification(done));
        job_.sink_.post(platform::progressNotification(platform::kProgressSetPosition,
                                                       std::uint16_t(job_.request_.jobCode), 0,
                                                       std::uint32_t(link_.device())));
        log(QStringLiteral(" procedure UploadPLU finished"));
        return Outcome::Done;
    }

    bool sendBatch(hi700::Batch& batch) {
        // The count of characters left out as invalid in XML is logged before the batch's
        // documents are sent.
        if (batch.droppedCharacters() > 0)
            log(QStringLiteral("Пропущено символов, недопустимых в XML - %1")
                    .arg(batch.droppedCharacters()));
        // Documents are sent in order and the first failure stops the batch. reset() runs only
        // after every document was accepted.
        for (const hi700::Batch::Document& document : batch.documents())
            if (!sendDocument(document.fileName, document.bytes))
                return false;
        batch.reset();
        return true;
    }

    // Writes the copy beside the templates' directory, then sends the document.
    bool sendDocument(const QString& fileName, const QByteArray& bytes) {
        log(QStringLiteral("Отправка ") + fileName + QStringLiteral(" ..."));
        // The local copy is written before the exchange. A failure to write it is only logged and
        // does not stop the send.
        writeCopy(fileName, bytes);
        switch (link_.exchange(bytes)) {
        case hi700::Hi700Link::Result::Accepted:
            log(quoted(QStringLiteral("Отправка ") + fileName));
            return true;
        case hi700::Hi700Link::Result::Rejected:
            reportRefusal(fileName);
            return false;
        // A transport failure returns false without posting a refusal text, because there is no
        // device reply to show.
        case hi700::Hi700Link::Result::Failed:
            return false;
        }
        return false;
    }

    void writeCopy(const QString& fileName, const QByteArray& bytes) {
        QString error;
        if (!platform::writeFileSafely(env_.workDir + QLatin1Char('/') + fileName, bytes, &error))
            log(QStringLiteral("Не удалось записать копию ") + fileName + QStringLiteral(": ") +
                error);
    }

    Next ingredientExchange() {
        link_.postStatus(kStatusLoading);
        log(QStringLiteral(" Отправка Ингредиентов ... "));
        const QString file = QStringLiteral("Ingredients.xml");
        QByteArray prefix;
        // A missing or blank Ingredients.xml skips this device, and no done status is posted for
        // it.
        if (!hi700::readTemplate(env_.workDir, file, &prefix) || prefix.trimmed().isEmpty()) {
            link_.postText(QStringLiteral("Нет шаблона или шаблон пустой:hi700/Ingredients.xml"));
            return Next::Continue;
        }
        const auto rows = hi700::deviceIngredients(connection_.db(), link_.device());
        progress_.setMaximum(std::uint32_t(rows.size()));
        log(QStringLiteral("Всего будет отправлено ингредиентов%1").arg(rows.size()));
        hi700::IngredientDocument document(prefix);
        std::uint32_t done = 0;
        int dropped = 0;
        // Each send resets the dropped-character count and the document, whether or not the device
        // accepted it, so the next document starts empty.
        auto send = [&] {
            if (dropped > 0)
                log(QStringLiteral("Пропущено символов, недопустимых в XML - %1").arg(dropped));
            dropped = 0;
            const bool sent = sendDocument(QStringLiteral("ingr_res.xml"), document.finish());
            document.reset();
            // The position counts the rows the device took.
            if (sent) {
                progress_.position(done);
                progress_.flush();
            }
            return sent;
        };
        for (const hi700::IngredientLines& row : rows) {
            ++done;
            document.append(hi700::ingredientRow(row.number, row.lines, &dropped));
            // A document is sent each time it reaches kIngredientBatchSize rows. A failed send
            // abandons the device's remaining rows, and status 0 is not posted.
            if (document.rowCount() == hi700::kIngredientBatchSize && !send())
                return Next::Continue;
        }
        if (document.rowCount() > 0 && !send())
            return Next::Continue;
        // The final flush pushes out any position change the throttle still holds.
        progress_.flush();
        log(quoted(QStringLiteral("Отправка Ингредиентов")));
        link_.postStatus(kStatusDone);
        return Next::Continue;
    }

    THi700& job_;
    const Hi700Environment& env_;
    const catalogue::Connection& connection_;
    catalogue::OperationContext context_;
    catalogue::BusyFlag busy_;
    hi700::Hi700Link& link_;
    platform::ProgressThrottle progress_;
    hi700::Options options_;
    hi700::Hi700Link::Result lastClearResult_ = hi700::Hi700Link::Result::Failed;
    std::vector<std::pair<QString, QByteArray>> fixedFiles_; // sent unchanged, in order
    std::optional<hi700::Batch> batch_;                      // the PLU templates, ready
};

THi700::THi700(const core::JobRequest& request, Hi700Environment environment,
               platform::NotificationSink& sink)
    : request_(request), environment_(std::move(environment)), sink_(sink) {
    // Shipped templates are installed before the check, so the check sees the installed files.
    if (environment_.installShippedTemplates)
        hi700::installShippedTemplates(environment_.workDir);
    const QStringList missing = hi700::missingTemplates(environment_.workDir);
    // Each missing template gets its own text notification.
    for (const QString& name : missing)
        sink_.post(platform::textNotification(std::uint16_t(request_.jobCode),
                                              QStringLiteral("Не хватает шаблона ") + name));
    templatesFound_ = missing.isEmpty();
    // When any template is missing, the logs are never opened; run() depends on templatesFound_ to
    // avoid writing to them.
    if (!templatesFound_)
        return;
    progressLog_ = openLog(environment_.logDir, QStringLiteral("1_Hi700.log"));
    pluLog_ = openLog(environment_.logDir, QStringLiteral("2_Hi700.log"));
}

THi700::~THi700() = default;

void THi700::run() {
    // progressLog_ is null when templates were missing, so this return must come before the first
    // write.
    if (!templatesFound_)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    progressLog_->write(QStringLiteral("Загрузка объекта ... %1").arg(request_.jobCode));
    // A new link is made for each run and set to this job's code before any status is posted.
    hi700::Hi700Link link(sink_, environment_.echo, environment_.timeouts, environment_.replyGap);
    link.setJobCode(request_.jobCode);
    // A failure posts the database status first, then the message as text.
    auto fail = [&link](const QString& message) {
        link.postStatus(kStatusDatabase);
        link.postText(message);
    };
    try {
        QString error;
        const auto connection = environment_.database.connect(&error);
        if (!connection)
            fail(error);
        else
            Hi700Run(*this, *connection, link).run();
    } catch (const catalogue::DatabaseError& e) {
        // The busy mark and the connection were released while unwinding.
        fail(e.message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    // The closing log line is written after a failure too, with the total run time.
    progressLog_->write(QStringLiteral("Загрузка объекта ЗАВЕРШЕНА\" Время выполнения - ") +
                        durationText(elapsed.elapsed()));
}

} // namespace zendra::channels
