// Word pairs in and out of the library: import from text files, export to
// them, the old program's library carried over, and a new library made.
#include "TestSupport.h"
#include "store/LibraryStats.h"
#include "store/Store.h"
#include "store/WordExport.h"
#include "store/WordImport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zv;
using namespace zv::store;
using namespace Qt::StringLiterals;

// Registering these types lets QTest::addColumn and QFETCH carry them in the data rows below; a
// type that is not declared cannot be used as a column.
Q_DECLARE_METATYPE(zv::store::PairForm)
Q_DECLARE_METATYPE(zv::store::DuplicatePolicy)
Q_DECLARE_METATYPE(std::optional<zv::TextEncoding>)

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Turns library rows into (word, replacement) string pairs so they can be compared in a single
// QCOMPARE. A null column is shown as "<null>", so a null value and an empty string compare as
// different.
Pairs pairsOf(const std::vector<ContentRow>& rows) {
    Pairs pairs;
    for (const ContentRow& row : rows)
        pairs.emplace_back(row.conText.value_or(u"<null>"_s), row.contentKey.value_or(u"<null>"_s));
    return pairs;
}

// Works for both plan.additions() and plan.replacements(). Each word and replacement is copied
// into an owned QString, so the returned pairs do not depend on the plan's storage.
template <typename PlannedPairs>
Pairs pairsOf(const PlannedPairs& planned) {
    Pairs pairs;
    for (const PlannedPair pair : planned)
        pairs.emplace_back(pair.word.toString(), pair.replacement.toString());
    return pairs;
}

// Line numbers become strings, so a failed QCOMPARE against a QStringList prints the numbers it
// expected and the numbers it got.
template <typename ImportLines>
QStringList numbers(const ImportLines& lines) {
    QStringList out;
    for (const ImportLine& line : lines)
        out << QString::number(line.number);
    return out;
}

}  // namespace

class TestWordTransfer : public QObject {
    Q_OBJECT

private slots:
    // Each row's first line gives the expected replacement. The equals and space rows show a line
    // split only at its first separator, with the rest, including any comma or space, kept in the
    // replacement.
    void forms_areDetectedFromTheLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PairForm>("form");
        QTest::addColumn<QString>("replacement");  // of the first line
        QTest::newRow("arrow") << u"面对→面临\n挫折→困难"_s << PairForm::Arrow << u"面临"_s;
        // The tab form keeps the space inside the replacement, because only the tab separates the
        // two halves.
        QTest::newRow("tab") << u"面对\t面 临\n挫折\t困难"_s << PairForm::Tab << u"面 临"_s;
        QTest::newRow("comma") << u"面对,面临\n挫折,困难"_s << PairForm::Comma << u"面临"_s;
        QTest::newRow("equals") << u"面对=面临,x\n挫折=困难"_s << PairForm::Equals << u"面临,x"_s;
        QTest::newRow("the list's own form")
            << u"面对 面临 啊\n挫折 困难"_s << PairForm::Space << u"面临 啊"_s;
        // An arrow in every line decides the form even though the replacements also hold spaces,
        // so "b c" stays whole.
        QTest::newRow("arrows win over spaces in replacements")
            << u"a→b c\nd→e f"_s << PairForm::Arrow << u"b c"_s;
    }
    void forms_areDetectedFromTheLines() {
        QFETCH(QString, text);
        QFETCH(PairForm, form);
        QFETCH(QString, replacement);
        // No known words and default options, so the form must be detected from the text itself
        // rather than told.
        const ImportPlan plan = planImport(text.toUtf8(), {}, {});
        QCOMPARE(plan.form(), form);
        QCOMPARE(plan.additions().size(), size_t(2));
        QCOMPARE(plan.additions()[0].replacement, replacement);
    }

    // Every row carries the same text: CR LF breaks, a blank line, and a word outside the Basic
    // Multilingual Plane, which UTF-16 stores as a surrogate pair. Each encoding must give back
    // the same two pairs.
    void encodingsAndLineEnds_areRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = u"面对→面临\r\n\r\n𠮷野家→吉野家\r\n"_s;
        QTest::newRow("UTF-8, CR LF") << text.toUtf8();
        // The three bytes EF BB BF are the UTF-8 byte order mark, put before text whose breaks are
        // turned into LF.
        QTest::newRow("UTF-8 with a mark, LF")
            << "\xEF\xBB\xBF" + QString(text).replace(u"\r\n"_s, u"\n"_s).toUtf8();
        // Same text, encoded by the test helper, with lone CR as the line break.
        QTest::newRow("GB18030, CR") << test::gbk(QString(text).replace(u"\r\n"_s, u"\r"_s));
        QTest::newRow("UTF-16 with a mark") << test::utf16WithBom(text);
    }
    void encodingsAndLineEnds_areRead() {
        QFETCH(QByteArray, bytes);
        const ImportPlan plan = planImport(bytes, {}, {});
        QCOMPARE(pairsOf(plan.additions()),
                 (Pairs{{u"面对"_s, u"面临"_s}, {u"𠮷野家"_s, u"吉野家"_s}}));
        QVERIFY(plan.badLines().empty());  // the blank line is skipped
    }

    void badLines_areNamedByNumber_andPairsAreTrimmedAsTheAddDialogTrims() {
        const QString text = u" 面对 →  面临 \n没有分隔符\n→替换\n原词→   \n\t\n  \na→b→c\n"_s;
        const ImportPlan plan = planImport(text.toUtf8(), {}, {});
        QCOMPARE(pairsOf(plan.additions()), (Pairs{{u"面对"_s, u"面临"_s}, {u"a"_s, u"b→c"_s}}));
        QCOMPARE(numbers(plan.badLines()), (QStringList{u"2"_s, u"3"_s, u"4"_s}));
        // The report starts with the first bad line's number followed by the line's own text.
        QVERIFY(badLinesReport(plan).startsWith(u"第 2 行（没有分隔符"_s));
    }

    // A bad line is shown as the file has it, without its line break.
    void badLines_showTheirOwnLineWhateverEndsIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // Line numbers count blank lines too. In the CR LF row the blank second line pushes the
        // bad line to 3.
        QTest::newRow("LF") << u"a→b\n坏 行\nc→d\n"_s << 2;
        QTest::newRow("CR LF") << u"a→b\r\n\r\n坏 行\r\nc→d"_s << 3;
        QTest::newRow("lone CR") << u"坏 行\rc→d\r"_s << 1;
        QTest::newRow("the last line, without a break") << u"a→b\n\n坏 行"_s << 3;
    }
    void badLines_showTheirOwnLineWhateverEndsIt() {
        QFETCH(QString, text);
        QFETCH(int, number);
        const ImportPlan plan = planImport(text.toUtf8(), {}, {});
        QCOMPARE(plan.badLines().size(), std::size_t(1));
        QCOMPARE(plan.badLines()[0].number, number);
        QCOMPARE(plan.badLines()[0].text, u"坏 行"_s);
        // The whole report for a single bad line is this fixed sentence: the number, the expected
        // form, and the line as written.
        QCOMPARE(badLinesReport(plan), u"第 %1 行（没有分隔符“原词→替换词”）：坏 行"_s.arg(number));
    }

    // A line whose UTF-16 is not whole is a bad line, never stored with a
    // "?" or U+FFFD in place of what the file held.
    void malformedUtf16_makesABadLine() {
        // QChar 0xD842 is a high surrogate with no low half after it. It is followed directly by
        // the arrow.
        const QString text = u"面对→面临\n坏"_s + QChar(0xD842) + u"→好\n起点→出发点\n"_s;
        // Raw units: an encoder would not write a lone half.
        QByteArray bytes =
            "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        // FF FE marks little-endian UTF-16. The units are copied as they sit in memory rather than
        // going through an encoder.
        const ImportPlan lone = planImport(bytes, {}, {});
        QCOMPARE(pairsOf(lone.additions()),
                 (Pairs{{u"面对"_s, u"面临"_s}, {u"起点"_s, u"出发点"_s}}));
        QCOMPARE(numbers(lone.badLines()), QStringList{u"2"_s});
        // The bad line is shown with U+FFFD where the lone half was. Only the report shows it; the
        // pair is not stored.
        QCOMPARE(lone.badLines()[0].text, u"坏\uFFFD→好"_s);

        bytes = test::utf16WithBom(u"面对→面临\n起点→出发点"_s) + QByteArray("\x41");
        const ImportPlan odd = planImport(bytes, {}, {});
        QCOMPARE(pairsOf(odd.additions()), (Pairs{{u"面对"_s, u"面临"_s}}));
        QCOMPARE(numbers(odd.badLines()), QStringList{u"2"_s});
    }

    // A file is decoded as it is read, into the plan its bytes make.
    void aFile_isPlannedAsItsBytesAre_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<TextEncoding>>("told");
        // The text holds a bad line among good ones, so every row gives a plan with both additions
        // and bad lines.
        const QString text = u"面对→面临\r\n坏行\n𠮷野家→吉野家\n"_s;
        const QString lone = u"面对→面临\n坏"_s + QChar(0xD842) + u"→好\n起点→出发点\n"_s;
        QTest::newRow("GB18030, found") << test::gbk(text) << std::optional<TextEncoding>();
        // The encoding is told here instead of detected; the other rows leave it empty so it is
        // found from the bytes.
        QTest::newRow("GBK, told")
            << test::gbk(u"面对→面临\n坏行\n"_s) << std::optional(TextEncoding::Gbk);
        QTest::newRow("UTF-16 with a lone half of a surrogate pair")
            << "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(lone.utf16()), lone.size() * 2)
            << std::optional<TextEncoding>();
        QTest::newRow("UTF-16 with an odd byte at the end")
            << test::utf16WithBom(text) + "\x41" << std::optional<TextEncoding>();
    }
    void aFile_isPlannedAsItsBytesAre() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<TextEncoding>, told);
        // A fresh database is needed only because planImportFile takes a store. The bytes are
        // written to a file in the fixture's folder.
        test::ProgramFolderFixture folder;
        folder.createDatabase();
        const auto store = Store::open(folder.databasePath());
        const QString path = folder.path() + u"/list.txt"_s;
        test::writeFile(path, bytes);
        ImportOptions options;
        options.encoding = told;
        const ImportPlan fromFile = planImportFile(*store, path, options);
        const ImportPlan fromBytes = planImport(bytes, {}, options);
        // Both plans must be non-empty. Otherwise two empty plans would pass the comparisons below
        // without testing anything.
        QVERIFY(!fromFile.additions().empty() && !fromFile.badLines().empty());
        QCOMPARE(fromFile.encoding(), fromBytes.encoding());
        QCOMPARE(pairsOf(fromFile.additions()), pairsOf(fromBytes.additions()));
        QCOMPARE(numbers(fromFile.badLines()), numbers(fromBytes.badLines()));
    }

    void duplicates_areSkippedOrReplace() {
        const QSet<QString> existing{u"面对"_s};
        const QByteArray text = u"面对→面向\n新词→甲\n新词→乙\n另一→丙\n面对→面朝\n"_s.toUtf8();
        // With the default policy the first spelling of a file word wins. Every line that repeats
        // a library word or an earlier file word is listed by number: 1, 3 and 5.
        const ImportPlan skip = planImport(text, existing, {});
        QCOMPARE(pairsOf(skip.additions()), (Pairs{{u"新词"_s, u"甲"_s}, {u"另一"_s, u"丙"_s}}));
        QCOMPARE(skip.duplicateLines(), (std::vector<int>{1, 3, 5}));
        QVERIFY(skip.replacements().empty());

        ImportOptions options;
        options.duplicates = DuplicatePolicy::Replace;
        const ImportPlan replace = planImport(text, existing, options);
        QCOMPARE(pairsOf(replace.additions()), (Pairs{{u"新词"_s, u"乙"_s}, {u"另一"_s, u"丙"_s}}));
        QCOMPARE(pairsOf(replace.replacements()), (Pairs{{u"面对"_s, u"面朝"_s}}));
    }

    // Thousands of words, each three times and some already in the library:
    // every word is found again however many others share its hash's slots.
    void manyDuplicates_areFoundAmongThousandsOfWords_data() {
        QTest::addColumn<DuplicatePolicy>("policy");
        QTest::newRow("skipping") << DuplicatePolicy::Skip;
        QTest::newRow("replacing") << DuplicatePolicy::Replace;
    }
    // 5000 words, each written in three rounds, give 15000 lines. Every tenth word (0, 10, …,
    // 4990) is already in the library, so 500 words must be replaced and 4500 added.
    void manyDuplicates_areFoundAmongThousandsOfWords() {
        QFETCH(DuplicatePolicy, policy);
        constexpr int kWords = 5000;
        QSet<QString> existing;
        QString text;
        for (int round = 1; round <= 3; ++round)
            for (int w = 0; w < kWords; ++w)
                text += u"词%1→第%2遍\n"_s.arg(w).arg(round);
        for (int w = 0; w < kWords; w += 10)
            existing.insert(u"词%1"_s.arg(w));
        ImportOptions options;
        options.duplicates = policy;
        const ImportPlan plan = planImport(text.toUtf8(), existing, options);

        // Skipping keeps each word's first round and replacing keeps its third. The replacements
        // list always holds the third round but is compared only under Replace.
        const QString kept = policy == DuplicatePolicy::Skip ? u"第1遍"_s : u"第3遍"_s;
        Pairs additions;
        Pairs replacements;
        for (int w = 0; w < kWords; ++w)
            (w % 10 ? additions : replacements).emplace_back(u"词%1"_s.arg(w), u"第3遍"_s);
        for (auto& pair : additions)
            pair.second = kept;
        QCOMPARE(pairsOf(plan.additions()), additions);
        QCOMPARE(pairsOf(plan.replacements()),
                 policy == DuplicatePolicy::Skip ? Pairs{} : replacements);
        // Every line but the one kept line per added word counts as a duplicate under both
        // policies: 15000 − 4500 = 10500.
        QCOMPARE(plan.duplicateLines().size(), std::size_t(3 * kWords) - additions.size());
        // additionOf gives the index into additions. 词4999 is the last added word, at index 4499.
        // 词10 is a library word, so it has no addition, and 词5000 never appears in the file.
        QCOMPARE(plan.additionOf(u"词4999"_s), std::optional<std::size_t>(additions.size() - 1));
        QCOMPARE(plan.additionOf(u"词10"_s), std::nullopt);  // in the library
        QCOMPARE(plan.additionOf(u"词5000"_s), std::nullopt);
    }

    // The supplied library holds 16 rows. The extra 面对 row makes the word appear twice, so the
    // test can check that a replacement reaches every row of a word.
    void importing_writesThePlanInOneTransaction() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        test::executeSql(folder.databasePath(),
                         {u"INSERT INTO contents VALUES ('面对', '第二行')"_s});
        const auto store = Store::open(folder.databasePath());
        ImportOptions options;
        options.duplicates = DuplicatePolicy::Replace;
        const ImportPlan plan =
            planImport(u"新词→新替换\n面对→面朝\n"_s.toUtf8(), store->words(), options);
        store->importPairs(plan);
        const auto rows = store->readContents();
        // 16 supplied rows, plus the inserted one, plus the one new word makes 18. Replacing
        // rewrites rows but adds none.
        QCOMPARE(rows.size(), size_t(18));
        QCOMPARE(*rows[0].contentKey, u"面朝"_s);  // every row of the word
        QCOMPARE(*rows[16].contentKey, u"面朝"_s);
        // The new word is appended after all existing rows.
        QCOMPARE(pairsOf({rows.back()}), (Pairs{{u"新词"_s, u"新替换"_s}}));
    }

    // Two imports of one file at once: the second was planned before the
    // first wrote, and finds its words in the library when it writes.
    void anImportPlannedBeforeAnotherWrote_neverAddsAWordTwice_data() {
        QTest::addColumn<DuplicatePolicy>("policy");
        QTest::newRow("skipping duplicates") << DuplicatePolicy::Skip;
        QTest::newRow("replacing duplicates") << DuplicatePolicy::Replace;
    }
    // Two handles open the same file. Both plans see neither word in the library, so each plans
    // both words as additions.
    void anImportPlannedBeforeAnotherWrote_neverAddsAWordTwice() {
        QFETCH(DuplicatePolicy, policy);
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        const auto first = Store::open(folder.databasePath());
        const auto second = Store::open(folder.databasePath());
        const QByteArray file = u"新词→甲\n另一→乙\n"_s.toUtf8();
        ImportOptions options;
        options.duplicates = policy;
        const ImportPlan late = planImport(file, second->words(), options);
        const ImportPlan early = planImport(file, first->words(), options);
        QCOMPARE(first->importPairs(early).added, std::size_t(2));

        // At write time the second import finds both words already present. It adds nothing and
        // counts them as skipped or replaced, following the policy it was planned with.
        const Imported done = second->importPairs(late);
        QCOMPARE(done.added, std::size_t(0));
        QCOMPARE(done.skipped, std::size_t(policy == DuplicatePolicy::Skip ? 2 : 0));
        QCOMPARE(done.replaced, std::size_t(policy == DuplicatePolicy::Replace ? 2 : 0));
        // 16 supplied rows plus the two words written once each.
        QCOMPARE(first->readContents().size(), std::size_t(18));
        QVERIFY(importedSummary(done).contains(u"添加 0 个词条"_s));
    }

    // A word the plan replaces that another program deleted since is added
    // again: the file's pair is still wanted.
    void aWordDeletedAfterThePlan_isAddedWithTheFilesReplacement() {
        // 面对 is a supplied word, so the plan holds it as a replacement. A separate handle then
        // deletes its one row before the import writes.
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        const auto store = Store::open(folder.databasePath());
        ImportOptions options;
        options.duplicates = DuplicatePolicy::Replace;
        const ImportPlan plan = planImport(u"面对→面朝\n"_s.toUtf8(), store->words(), options);
        QCOMPARE(pairsOf(plan.replacements()), (Pairs{{u"面对"_s, u"面朝"_s}}));
        QCOMPARE(Store::open(folder.databasePath())->deleteWord(u"面对"_s), 1);

        // The word is missing at write time, so it is counted as added and appended last, not
        // counted as replaced.
        const Imported done = store->importPairs(plan);
        QCOMPARE(done.added, std::size_t(1));
        QCOMPARE(done.replaced, std::size_t(0));
        QCOMPARE(pairsOf({store->readContents().back()}), (Pairs{{u"面对"_s, u"面朝"_s}}));
    }

    void aFailureOrACancelInTheMiddle_writesNothing() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        // The trigger aborts any insert whose word is '坏'. That word sits on the last of 5001
        // lines, so it fails only after 5000 rows have gone in.
        test::executeSql(folder.databasePath(),
                         {u"CREATE TRIGGER boom BEFORE INSERT ON contents WHEN NEW.ConText='坏' "
                          u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s});
        const auto store = Store::open(folder.databasePath());
        QString text;
        for (int i = 0; i < 5000; ++i)
            text += u"词%1→替换%1\n"_s.arg(i);
        ImportPlan plan = planImport((text + u"坏→好\n"_s).toUtf8(), {}, {});
        // The error must undo every earlier insert of the same import, so the row count stays at
        // the supplied 16.
        QVERIFY_THROWS_EXCEPTION(StoreError, store->importPairs(plan));
        QCOMPARE(store->readContents().size(), size_t(16));

        plan = planImport(text.toUtf8(), {}, {});
        int calls = 0;
        // The progress callback returns false to cancel. It returns true on the first call and
        // false on the second, so some rows are written before Cancelled is thrown and rolled
        // back.
        QVERIFY_THROWS_EXCEPTION(Cancelled, store->importPairs(plan, [&](qint64, qint64) {
            return ++calls < 2;  // cancelled after the first rows went in
        }));
        QCOMPARE(store->readContents().size(), size_t(16));
    }

    void export_thenImportIntoAnEmptyLibrary_givesBackTheSamePairs_data() {
        QTest::addColumn<PairForm>("form");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<LineBreaks>("breaks");
        QTest::newRow("arrow, UTF-8, LF")
            << PairForm::Arrow << TextEncoding::Utf8 << LineBreaks::Lf;
        QTest::newRow("tab, GBK, CR LF") << PairForm::Tab << TextEncoding::Gbk << LineBreaks::CrLf;
        QTest::newRow("space, GB18030")
            << PairForm::Space << TextEncoding::Gb18030 << LineBreaks::Lf;
        QTest::newRow("equals") << PairForm::Equals << TextEncoding::Utf8 << LineBreaks::CrLf;
    }
    void export_thenImportIntoAnEmptyLibrary_givesBackTheSamePairs() {
        QFETCH(PairForm, form);
        QFETCH(TextEncoding, encoding);
        QFETCH(LineBreaks, breaks);
        // Word 面对 appears twice. The other rows put spaces, commas, arrows and equals signs inside
        // words and replacements to test each form's separators.
        const std::vector<ContentRow> rows{{u"面对"_s, u"面临"_s},
                                           {u"灿烂"_s, u"辉煌 的 x"_s},
                                           {u"面对"_s, u"重复"_s},
                                           {u"a,b"_s, u"c→d=e"_s}};
        const ExportResult exported = exportPairs(rows, {form, encoding, breaks});
        QVERIFY(exported.problems.empty());
        test::ProgramFolderFixture folder;
        folder.createDatabase();
        const auto store = Store::open(folder.databasePath());
        ImportOptions options;
        options.duplicates = DuplicatePolicy::Replace;
        // An empty new library with Replace, so the repeated word gets a single row.
        store->importPairs(planImport(exported.bytes, store->words(), options));
        // A word twice in the file keeps its first place and its last replacement.
        QCOMPARE(
            pairsOf(store->readContents()),
            (Pairs{{u"面对"_s, u"重复"_s}, {u"灿烂"_s, u"辉煌 的 x"_s}, {u"a,b"_s, u"c→d=e"_s}}));
    }

    void export_refusesWhatAutomaticReadingWouldTakeForAnotherForm() {
        // "A,B x" in the list's own form reads as a comma pair: the export says so.
        const std::vector<ContentRow> rows{{u"A,B"_s, u"x"_s}, {u"C,D"_s, u"y"_s}};
        // The two rows give two problems, one for each row that the space form would let be
        // misread.
        ExportResult result = exportPairs(rows, {PairForm::Space, TextEncoding::Utf8, {}});
        QVERIFY(!result.complete);
        QCOMPARE(result.problems.size(), size_t(2));
        QVERIFY(result.problems[0].problem.contains(u"原词,替换词"_s));
        result = exportPairs(rows, {PairForm::Arrow, TextEncoding::Utf8, {}});
        QVERIFY(result.complete);
        // The form is detected from the exported bytes, not told, so the export must choose bytes
        // that detection reads back as arrow pairs.
        const ImportPlan back = planImport(result.bytes, {}, {});  // the form found, not told
        QCOMPARE(pairsOf(back.additions()), (Pairs{{u"A,B"_s, u"x"_s}, {u"C,D"_s, u"y"_s}}));
    }

    void export_canSkipWhatNoFormHolds_andNamesIt() {
        const std::vector<ContentRow> rows{
            {u"好"_s, u"佳"_s}, {u"无替换"_s, std::nullopt}, {u"换行\r\n词"_s, u"词"_s}};
        ExportResult result = exportPairs(rows, {PairForm::Arrow, TextEncoding::Utf8, {}});
        QVERIFY(!result.complete);
        // Both problems hold in every form, so changing the form would not help; only skipping
        // them does.
        QVERIFY(onlyUnwritableInAnyForm(result.problems));
        // The report writes CR LF as the visible text \r\n, so the problem stays on one line.
        QVERIFY2(exportProblemsReport(result.problems).contains(u"换行\\r\\n词"_s),
                 qPrintable(exportProblemsReport(result.problems)));  // one line a problem
        // The fourth option field skips problem rows. Only the good row is written, with an LF
        // break since none was told, and both skipped rows are still reported.
        result = exportPairs(rows, {PairForm::Arrow, TextEncoding::Utf8, {}, true});
        QVERIFY(result.complete);
        QCOMPARE(result.written, size_t(1));
        QCOMPARE(result.bytes, u"好→佳\n"_s.toUtf8());
        QCOMPARE(result.problems.size(), size_t(2));
    }

    void exportingOverTheLibraryItself_isRefused() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        const QByteArray before = folder.databaseBytes();
        const auto store = Store::open(folder.databasePath());
        // The export target is the open database itself. It must throw before touching the file,
        // so its bytes and its 16 rows are unchanged.
        QVERIFY_THROWS_EXCEPTION(StoreError, exportLibrary(*store, folder.databasePath(), {}));
        QCOMPARE(folder.databaseBytes(), before);
        QCOMPARE(store->readContents().size(), size_t(16));
    }

    void export_namesThePairsAFormOrEncodingCannotHold() {
        const std::vector<ContentRow> rows{{u"两 个"_s, u"x"_s},
                                           {u"换行\r\n词"_s, u"y"_s},
                                           {u"无替换"_s, std::nullopt},
                                           {u"𠮷野家"_s, u"吉野家"_s},
                                           {u"好"_s, u"好"_s}};
        // A word with a space, a word with a line break, and a null replacement give three
        // problems. While any row has a problem and skipping is off, no bytes are produced.
        ExportResult result = exportPairs(rows, {PairForm::Space, TextEncoding::Utf8, {}});
        QVERIFY(result.bytes.isEmpty());
        QCOMPARE(result.problems.size(), size_t(3));
        QCOMPARE(result.problems[0].row, size_t(1));
        QVERIFY(exportProblemsReport(result.problems).contains(u"含有换行"_s));
        const std::vector<ContentRow> clean{rows[3], rows[4]};
        // GBK cannot encode 𠮷, and the problem names that character. GB18030 encodes it, so the
        // same rows export without problems.
        result = exportPairs(clean, {PairForm::Arrow, TextEncoding::Gbk, {}});
        QCOMPARE(result.problems.size(), size_t(1));
        QVERIFY(result.problems[0].problem.contains(u"𠮷"_s));
        result = exportPairs(clean, {PairForm::Arrow, TextEncoding::Gb18030, {}});
        QVERIFY(result.problems.empty());
    }

    void carryOver_addsOrReplaces_keepingEveryValueExactly() {
        const LegacyLibrary legacy = readLegacyLibrary(test::legacyDataFile("edge-password.mdb"));
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        auto store = Store::open(folder.databasePath());
        // Add keeps existing words. The legacy library's 27 rows give 10 new words and 17 skipped,
        // bringing the total to 26.
        auto counts = store->carryOver(legacy, Store::CarryOver::Add);
        QCOMPARE(counts.skipped, size_t(17));  // the 16 demo pairs, and 面对 once more
        QCOMPARE(counts.added, size_t(10));
        QCOMPARE(store->readContents().size(), size_t(26));

        // Replace swaps the whole contents for the legacy rows: 27 added, row by row in the legacy
        // order, with nulls kept as nulls.
        counts = store->carryOver(legacy, Store::CarryOver::Replace);
        QCOMPARE(counts.added, size_t(27));
        const auto rows = store->readContents();
        QCOMPARE(rows.size(), legacy.contents.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].conText, legacy.contents[i].conText);
            QCOMPARE(rows[i].contentKey, legacy.contents[i].contentKey);
        }
        const auto keys = store->readKeyRows();
        // Values in the other tables stay as text, such as "12.5", and a null stays null rather
        // than becoming an empty string.
        QCOMPARE(*keys[0].keyword, u"伪原创"_s);
        QCOMPARE(*keys[0].ppv, u"12.5"_s);
        QCOMPARE(keys[1].ppv, std::nullopt);
        const auto switches = store->readSetingRows();
        QCOMPARE(*switches[0].num, u"1"_s);
        QCOMPARE(*switches[2].num, u"1"_s);
    }

    void anOldLibraryInPlace_becomesANewOne_andIsKeptBeside() {
        test::ProgramFolderFixture folder;
        QFile::copy(test::legacyDataFile("edge-encoded.mdb"), folder.databasePath());
        const QByteArray old = folder.databaseBytes();
        // The ".jet" name is taken, so the kept copy must go to the next free name, ".jet.1".
        QFile taken(folder.databasePath() + u".jet"_s);  // a name already taken
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();

        // replaceLegacyFile returns where the old file was kept and how many pairs the new library
        // received.
        const auto [kept, pairs] = Store::replaceLegacyFile(folder.databasePath());
        QCOMPARE(kept, folder.databasePath() + u".jet.1"_s);
        QCOMPARE(pairs, size_t(27));
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), old);
        const auto store = Store::open(folder.databasePath());
        QCOMPARE(store->readContents().size(), size_t(27));
        QCOMPARE(*store->readKeyRows()[0].keyword, u"伪原创"_s);
        // The fixture's database and wins.ini, the taken ".jet" file and the kept copy make four.
        QCOMPARE(QDir(folder.path() + u"/data"_s).entryList(QDir::Files).size(), 4);
    }

    void anOldLibraryThatCannotBeRead_staysWhereItWas() {
        test::ProgramFolderFixture folder;
        QFile source(test::legacyDataFile("edge-password.mdb"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Only the first 8192 bytes of a readable legacy file are written, so reading must fail
        // partway through.
        folder.writeDatabaseBytes(source.read(8192));  // cut off after two pages
        const QByteArray before = folder.databaseBytes();
        // A file that cannot be read throws LegacyError before anything is moved. The bytes stay
        // in place and no kept copy appears beside them.
        QVERIFY_THROWS_EXCEPTION(LegacyError, Store::replaceLegacyFile(folder.databasePath()));
        QCOMPARE(folder.databaseBytes(), before);
        QCOMPARE(QDir(folder.path() + u"/data"_s).entryList(QDir::Files),
                 QStringList({u"LikeWords.db"_s, u"wins.ini"_s}));
    }

    void aNewLibrary_isTheSuppliedOne() {
        test::ProgramFolderFixture supplied;
        supplied.installSuppliedDatabase();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"new.db"_s);
        // createSupplied builds a library matching the installed supplied one in pairs, five key
        // rows and schema version. A second call on the same path throws rather than overwriting
        // it.
        Store::createSupplied(path);
        const auto made = Store::open(path);
        const auto original = Store::open(supplied.databasePath());
        QCOMPARE(pairsOf(made->readContents()), pairsOf(original->readContents()));
        QCOMPARE(made->readKeyRows().size(), size_t(5));
        QCOMPARE(made->schemaVersion(), original->schemaVersion());
        QVERIFY_THROWS_EXCEPTION(StoreError, Store::createSupplied(path));
    }

    void stats_countWhatLargeLibrariesHide() {
        // The null row counts as a pair and as a word of its own, so there are 5 pairs and 4
        // distinct words (a, b, c and null). Word "a" appears twice, giving one duplicate. The
        // empty and the null replacement both count as empty. A pair is a chain when its
        // replacement is itself a word in the list.
        const LibraryStats stats = statsOf({{u"a"_s, u"b"_s},
                                            {u"b"_s, u""_s},
                                            {u"a"_s, u"c"_s},
                                            {std::nullopt, std::nullopt},
                                            {u"c"_s, u"a"_s}});
        QCOMPARE(stats.pairs, size_t(5));
        QCOMPARE(stats.distinctWords, size_t(4));
        QCOMPARE(stats.duplicates, size_t(1));
        QCOMPARE(stats.emptyReplacements, size_t(2));
        QCOMPARE(stats.chains, size_t(3));  // a→b, a→c, c→a
    }
};

// Runs the tests on a QCoreApplication with no GUI. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestWordTransfer)
#include "TestWordTransfer.moc"
