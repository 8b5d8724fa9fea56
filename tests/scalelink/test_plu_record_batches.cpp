// PLU records built in batches beside the reading of their rows: the records and
// their order must be exactly what building each row alone gives, for lists of
// one batch (no helper thread) and of many, with rows left out and with a row
// that cannot be built in a late batch.
#include "scalelink/plu_record.h"
#include "scalelink/plu_record_batches.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zendra::scalelink;
using zendra::localisation::LanguageMode;

namespace {

PluRow rowOf(int number) {
    PluRow row;
    row.pluNumber = number;
    row.unitPrice = 1 + number % 500;
    row.eanData = QStringLiteral("23%1").arg(number % 100000, 5, 10, QLatin1Char('0'));
    row.goodsType = number % 2;
    row.commodity[0] = QStringLiteral("Продукт %1").arg(number);
    if (number % 7 == 0)
        row.commodity[1] = QStringLiteral("second line %1").arg(number);
    if (number % 11 == 0) // blocked: the device does not get it
        row.plu2.emplace().blockLoad = true;
    return row;
}

struct Case {
    const char* what;
    int rows;
    int unbuildable; // PLU number whose price does not fit; 0: none
};

} // namespace

TEST(PluRecordBatches, RecordsAreThoseOfEachRowBuiltAlone) {
    const PluRecordSettings settings;
    const ScaleTextEncoder encoder(0, LanguageMode::Russian);
    const PluStatusBytes deviceBytes = deviceStatusBytes(settings.status, 0);
    const Case cases[] = {
        {"no rows", 0, 0},
        {"one row", 1, 0},
        {"one batch", 200, 0},
        {"many batches", 3000, 0},
        {"a row that cannot be built in a late batch", 3000, 2900},
        {"a row that cannot be built in the only batch", 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::int64_t, QByteArray>> expected;
        PluRecordBatches batches(settings, deviceBytes, encoder);
        for (int number = 1; number <= c.rows; ++number) {
            PluRow row = rowOf(number);
            if (number == c.unbuildable)
                row.unitPrice = 1e9;
            batches.next() = row;
            if (isPluSkipped(row, settings))
                continue;
            const PluRecordResult alone = buildPluRecord(row, settings, deviceBytes, encoder);
            if (alone.ok())
                expected.emplace_back(number, alone.text);
        }
        const PluRecordBatches::Built built = batches.finish();
        if (c.unbuildable) {
            EXPECT_FALSE(built.error.isEmpty());
            EXPECT_EQ(built.errorPlu, c.unbuildable);
            EXPECT_TRUE(built.records.empty());
            continue;
        }
        EXPECT_TRUE(built.error.isEmpty()) << built.error.toStdString();
        ASSERT_EQ(built.records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(built.records[i].first, expected[i].first);
            EXPECT_EQ(built.records[i].second, expected[i].second) << "PLU " << expected[i].first;
        }
    }
}

TEST(PluRecordBatches, AListLeftUnfinishedStopsItsHelper) {
    // A read that fails half-way leaves the batches without finish(): the helper
    // thread must end with them (a hang or a crash here is the fault).
    const PluRecordSettings settings;
    const ScaleTextEncoder encoder(0, LanguageMode::Russian);
    PluRecordBatches batches(settings, deviceStatusBytes(settings.status, 0), encoder);
    for (int number = 1; number <= 2000; ++number)
        batches.next() = rowOf(number);
}
