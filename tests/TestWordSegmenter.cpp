/*
 * Checks WordSegmenter, which marks word boundaries in UTF-16 text where ICU's Chinese word
 * breaker and a jieba-style most-probable route through a compiled dictionary both agree.
 * Reference boundaries come from a live ICU iterator and from word lengths recorded by jieba for a
 * test article. Small dictionaries are compiled with SegmentDictionary::compile to pin down the
 * route rules. Other tests build broken dictionary files, either by editing the header or by
 * poking numbers into sections at byte offsets and resealing. Each broken file must be refused
 * with a SegmenterError, either when it is opened or when boundaries are asked for.
 */
#include "TestSupport.h"
#include "rewrite/WordSegmenter.h"

#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;
using Header = SegmentDictionary::Header;
using Forgery = std::function<void(QByteArray& bytes)>;
// QTest data columns can hold a std::function only once it is declared as a metatype.
Q_DECLARE_METATYPE(Forgery)
// Puts something, or nothing, where the dictionary is looked for.
using MakeFile = std::function<void(const QString& path)>;
Q_DECLARE_METATYPE(MakeFile)

namespace {

// This is the shipped compiled dictionary, whose path comes from a build definition; the shared
// segmenter and the refusal tests start from it.
const QString kDictionary = QStringLiteral(ZV_SEGMENT_DICT);

// Words of symbols that jieba segments and ICU cuts one from another, so
// that the boundaries are those of jieba's route alone. "#-" has no
// frequency, so it is no word; "%" is given twice, and the last counts.
const QByteArray kSymbolDictionary =
    "+# 10 x\n#& 10 x\n& 10 x\n+ 10 x\n%- 1000 x\n% 1 x\n- 1 x\n-+ 5 x\n#- 0 x\n"
    "%& 10 x\n&+ 10 x\n% 100 x\n";

// The text with a bar at each boundary inside it.
QString cut(QStringView text, const WordBoundaries& boundaries) {
    QString out;
    // A boundary at i marks a word starting at i; the boundaries at 0 and at the end are not
    // drawn. For example, "有大量" with boundaries at 0, 1 and 3 gives "有|大量".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && boundaries.at(i))
            out += u'|';
        out += text[i];
    }
    return out;
}

QString testData(const char* name) {
    return QStringLiteral(ZV_SOURCE_DIR "/tests/data/") + QString::fromLatin1(name);
}

QString article() {
    return QString::fromUtf8(test::readFile(testData("article100k.txt")));
}

// ICU's boundaries, from its iterator over a copy of the text.
std::vector<bool> icuBoundaries(QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    // The copy is built from UTF-16 units, so the iterator's positions are the same indices as in
    // the QString. The result has size + 1 slots so that the end position can be marked too.
    const icu::UnicodeString copy(text.utf16(), std::int32_t(text.size()));
    iterator->setText(copy);
    std::vector<bool> at(std::size_t(text.size()) + 1, false);
    for (std::int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next())
        at[std::size_t(p)] = true;
    return at;
}

// jieba's boundaries as tests/data/jieba-words.py wrote them.
std::vector<bool> jiebaBoundaries(const QString& wordsFile, qsizetype textSize) {
    // Each line of the file lists word lengths separated by spaces, and lines starting with # are
    // skipped. The running sum marks each word's end; for example, "2 1" over a text of 3 units
    // marks 0, 2 and 3. An empty result means the lengths overrun the text or fall short of its
    // end.
    std::vector<bool> at(std::size_t(textSize) + 1, false);
    qsizetype position = 0;
    at[0] = true;
    for (const QByteArray& line : test::readFile(wordsFile).split('\n')) {
        if (line.startsWith('#'))
            continue;
        for (const QByteArray& length : line.split(' ')) {
            if (length.isEmpty())
                continue;
            position += length.toLongLong();
            if (position > textSize)
                return {};
            at[std::size_t(position)] = true;
        }
    }
    return position == textSize ? at : std::vector<bool>{};
}

// Writes the bytes as segment.dict in the directory and returns that path.
QString dictionaryFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(u"segment.dict"_s);
    test::writeFile(path, bytes);
    return path;
}

// memcpy copies the header out without reading it through a pointer that the byte array may not
// align for Header.
Header headerOf(const QByteArray& bytes) {
    Header header;
    std::memcpy(&header, bytes.constData(), sizeof header);
    return header;
}

// Writes a number at `at` bytes into a section of a compiled dictionary and
// seals it again.
template <typename T>
void forge(QByteArray& bytes, SegmentDictionary::Section section, std::size_t at, T value) {
    // The offset is the section's start from the header plus at. Resealing refreshes the checksum,
    // so the file still passes that check and only the forged number is wrong.
    std::memcpy(bytes.data() + headerOf(bytes).sections[section].offset + at, &value, sizeof value);
    SegmentDictionary::seal(std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
}

// A dictionary whose forged numbers the text below meets: 许 has one
// child, 许可, which has one, 许可证.
const QByteArray kForgeryDictionary = "许可 100 n\n许可证 50 n\n证 10 n\n";
// Every line meets 许可证 twice, so segmenting the text walks through the states of 许, 许可 and 许可证
// that the forgeries change.
const QString kForgeryText = u"许可证，许可证\n"_s.repeated(3000);

template <typename T>
T numberAt(const QByteArray& bytes, SegmentDictionary::Section section, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.constData() + headerOf(bytes).sections[section].offset + at,
                sizeof value);
    return value;
}

// Where the first child of a state lies in the states.
std::size_t firstChildOf(SegmentDictionary::State state) {
    // This is the byte offset, within the states section, of the firstChild field of node number
    // state.
    return state * sizeof(SegmentDictionary::Node) + offsetof(SegmentDictionary::Node, firstChild);
}

// The state of 许可 in kForgeryDictionary, 许's only child.
SegmentDictionary::State xuKe(const QByteArray& bytes) {
    using D = SegmentDictionary;
    // Root children are indexed by UTF-16 unit, so 许's entry lies at u'许' * sizeof(State).
    const auto xu = numberAt<D::State>(bytes, D::kRootChildren, u'许' * sizeof(D::State));
    return numberAt<D::State>(bytes, D::kStates, firstChildOf(xu));
}

// Where the pair 许可 lies in the table of pairs.
std::size_t xuKeSlot(const QByteArray& bytes) {
    using D = SegmentDictionary;
    // The pair key holds the first unit in its high 16 bits and the second in its low 16 bits. The
    // search reads the first four bytes of each slot from slot 0 onward.
    const std::uint32_t units = std::uint32_t(u'许') << 16 | u'可';
    for (std::size_t slot = 0;; ++slot)
        if (numberAt<std::uint32_t>(bytes, D::kPairs, slot * sizeof(D::Pair)) == units)
            return slot;
}

}  // namespace

class TestWordSegmenter : public QObject {
    Q_OBJECT

private slots:
    // One segmenter over the shipped dictionary is shared by every test that does not need its
    // own.
    void initTestCase() { segmenter_ = std::make_unique<WordSegmenter>(kDictionary); }

    void wordsStandWholeWhereBothJudgesAgree_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        // Each case is written with bars at the expected boundaries; the text under test is the
        // same string with the bars removed.
        const std::pair<const char*, QString> cases[] = {
            {"empty", u""_s},
            {"one character", u"字"_s},
            {"ICU alone would cut the word", u"许可证"_s},
            {"ICU alone would cut the word too", u"管理员|在|编辑文档"_s},
            {"a word after a character", u"有|大量"_s},
            {"jieba's longer word", u"自由软件"_s},
            {"each judge cuts where the other does not",
             u"他|说|：|“|软件包|管理器|很好|用|。|”"_s},
            {"a number and a name", u"一九九八年|，|我们|在|北京大学|。"_s},
            {"Latin words and digits", u"Debian| |12| |发布"_s},
            {"Latin in a dictionary word", u"我|买|了|T恤衫"_s},
            {"symbols in dictionary words", u"C++|和|c#|程序"_s},
            {"ICU's number stands", u"3.14| |元"_s},
            {"a version and a name", u"下载|ubuntu20.04|镜像"_s},
            {"hyphens", u"版本|2.6.32|-|5|-|686|内核"_s},
            {"punctuation", u"你好|，|世界|！"_s},
            {"full-width letters, outside jieba's runs", u"ＡＢＣ１２３|软件"_s},
            {"outside the BMP", u"𠮷|野家"_s},
            {"outside the BMP, around a word", u"𠮷|𠮷|许可证|𠮷"_s},
            {"CJK extension A, outside jieba's runs", u"㐀|㐁|许可证"_s},
            {"line break", u"第一行|\r\n|第二行"_s},
            {"half a surrogate pair", u"许可|\xD842|证"_s},
            {"traditional characters", u"結婚|的|和|尚未|結婚|的"_s},
        };
        for (const auto& [name, words] : cases)
            QTest::newRow(name) << QString(words).remove(u'|') << words;
    }
    void wordsStandWholeWhereBothJudgesAgree() {
        QFETCH(QString, text);
        QFETCH(QString, words);
        // The second argument is the number of threads, as in the thread tests below.
        const WordBoundaries boundaries = segmenter_->boundaries(text, 1);
        QCOMPARE(cut(text, boundaries), words);
        QVERIFY(boundaries.at(0));
        QVERIFY(boundaries.at(text.size()));
        // Positions outside 0..size read as false rather than failing.
        QVERIFY(!boundaries.at(-1));
        QVERIFY(!boundaries.at(text.size() + 1));
    }

    // The program's segmenter adds friso's phrases as a third judge: a set
    // phrase stands whole where the two would cut it, nothing else changes.
    void setPhrasesStandWholeWithThePhraseDictionary_data() {
        QTest::addColumn<QString>("twoJudges");
        QTest::addColumn<QString>("withPhrases");
        QTest::newRow("a set phrase") << u"手册|的|开发|过程"_s << u"手册|的|开发过程"_s;
        QTest::newRow("another") << u"不可|预见|的|问题"_s << u"不可预见|的|问题"_s;
        QTest::newRow("words the phrases agree with")
            << u"有|大量|未|本地化|许可证"_s << u"有|大量|未|本地化|许可证"_s;
        QTest::newRow("Latin and digits") << u"Debian| |12| |发布"_s << u"Debian| |12| |发布"_s;
    }
    void setPhrasesStandWholeWithThePhraseDictionary() {
        QFETCH(QString, twoJudges);
        QFETCH(QString, withPhrases);
        const QString text = QString(twoJudges).remove(u'|');
        QCOMPARE(cut(text, segmenter_->boundaries(text, 1)), twoJudges);
        // programSegmenter adds the phrase dictionary from the build folder. Comparing a second
        // call by pointer shows it is built only once.
        const auto program = programSegmenter(QStringLiteral(ZV_BUILD_DIR));
        QCOMPARE(cut(text, program->boundaries(text, 1)), withPhrases);
        QVERIFY(programSegmenter(QStringLiteral(ZV_BUILD_DIR)) == program);  // made once
    }

    // The route through a dictionary made for the case, as
    // jieba.Tokenizer(dictionary=...).cut(text, HMM=False) takes it.
    void routeOfMostProbableWords_data() {
        QTest::addColumn<QByteArray>("dictionary");
        QTest::addColumn<QString>("words");
        // For a tie: "+#&" splits either as +# and & or as + and #&, both 10 × 10, and the longer
        // first word +# wins.
        const std::pair<const char*, QString> cases[] = {
            {"a tie goes to the longer first word", u"+#|&"_s},
            {"the more probable split", u"-+|#&"_s},
            {"a frequent word of two", u"%-"_s},
            {"a mere beginning of a word is a word of its own", u"#"_s},
            {"a word after a mere beginning", u"+#|+"_s},
            {"a character of no word", u"_|+"_s},
            {"a word of no frequency is none", u"#|-"_s},
            {"a word given twice keeps its last frequency", u"%|&+"_s},
            {"from the end backwards", u"%|%|%-"_s},
        };
        for (const auto& [name, words] : cases)
            QTest::newRow(name) << kSymbolDictionary << words;
        // + then # as a character of no word: 10/11 × 1/11 against 1/11.
        QTest::newRow("a character of no word counts as a frequency of 1")
            << QByteArray("+ 10 x\n+# 1 x\n") << u"+#|+#"_s;
    }
    void routeOfMostProbableWords() {
        QFETCH(QByteArray, dictionary);
        QFETCH(QString, words);
        QTemporaryDir dir;
        // The dictionary text is compiled into the file format and loaded like the shipped file.
        const WordSegmenter segmenter(dictionaryFile(dir, SegmentDictionary::compile(dictionary)));
        const QString text = QString(words).remove(u'|');
        QCOMPARE(cut(text, segmenter.boundaries(text, 1)), words);
    }

    // jieba's words of the article come from tests/data/jieba-words.py.
    void articleBoundariesAreThoseOfBothJudges() {
        const QString text = article();
        const std::vector<bool> icu = icuBoundaries(text);
        const std::vector<bool> jieba = jiebaBoundaries(testData("article100k.jieba"), text.size());
        QVERIFY2(!jieba.empty(), "article100k.jieba does not fit article100k.txt");
        const WordBoundaries ours = segmenter_->boundaries(text, 1);
        qsizetype both = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            // A boundary is expected only where both ICU and jieba place one.
            const bool expected = icu[std::size_t(i)] && jieba[std::size_t(i)];
            if (ours.at(i) != expected)
                QFAIL(qPrintable(u"position %1, in “%2”: ours %3, ICU %4, jieba %5"_s.arg(i)
                                     .arg(text.mid(std::max<qsizetype>(0, i - 8), 16))
                                     .arg(ours.at(i))
                                     .arg(icu[std::size_t(i)])
                                     .arg(jieba[std::size_t(i)])));
            both += expected;
        }
        // Matching counts show that ours has no boundaries at any position beyond those checked in
        // the loop.
        QCOMPARE(ours.count(), both);
    }

    void anyNumberOfThreadsGivesTheSame_data() {
        QTest::addColumn<QString>("text");
        const QString text = article();
        QTest::newRow("the article ten times") << text.repeated(10);
        QTest::newRow("CR LF line breaks") << QString(text).replace(u"\n"_s, u"\r\n"_s).repeated(3);
        QTest::newRow("one long line") << QString(text).remove(u'\n').repeated(2);
    }
    void anyNumberOfThreadsGivesTheSame() {
        QFETCH(QString, text);
        const WordBoundaries one = segmenter_->boundaries(text, 1);
        // More than one boundary per four units shows that the text was really segmented, not left
        // in one piece.
        QVERIFY(one.count() > text.size() / 4);
        QVERIFY(segmenter_->boundaries(text, 2) == one);
        QVERIFY(segmenter_->boundaries(text, 7) == one);
        // A CR LF pair is never cut between its two units, whatever the number of threads.
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] == u'\n' && text[i - 1] == u'\r')
                QVERIFY(!one.at(i));
    }

    void unusableDictionaryRefused_data() {
        using Make = MakeFile;
        QTest::addColumn<Make>("make");
        const QByteArray good = test::readFile(kDictionary);
        // Turns fixed bytes into a MakeFile that writes them at the given path.
        auto file = [](QByteArray bytes) -> Make {
            return [bytes](const QString& path) { test::writeFile(path, bytes); };
        };
        // The header changed and the whole sealed again.
        auto header = [&](const std::function<void(Header&)>& change) {
            QByteArray bytes = good;
            Header h = headerOf(bytes);
            change(h);
            std::memcpy(bytes.data(), &h, sizeof h);
            SegmentDictionary::seal(std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
            return file(bytes);
        };
        using D = SegmentDictionary;
        QTest::newRow("missing") << Make([](const QString&) {});
        QTest::newRow("a folder") << Make(
            [](const QString& path) { QVERIFY(QDir().mkpath(path)); });
        // No process ever writes to this FIFO, so reading it would block and hang the test.
        QTest::newRow("a FIFO, never waited on") << Make([](const QString& path) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        });
        QTest::newRow("empty") << file({});
        QTest::newRow("only a header") << file(good.first(sizeof(Header)));
        QTest::newRow("cut short") << file(good.first(good.size() / 2));
        QByteArray flipped = good;
        // One bit in the middle is flipped without resealing, so the checksum no longer matches.
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
        QTest::newRow("a byte changed") << file(flipped);
        // 64 zero bytes are appended past the size the header records.
        QTest::newRow("longer than its header says") << file(good + QByteArray(64, '\0'));
        QTest::newRow("another format") << header([](Header& h) { ++h.format; });
        QTest::newRow("another byte order") << header([](Header& h) { h.byteOrder = 0x04030201; });
        QTest::newRow("no states") << header([](Header& h) { h.stateCount = 0; });
        QTest::newRow("a section past the end")
            << header([](Header& h) { h.sections[D::kStates].offset = h.size; });
        QTest::newRow("a section out of line")
            << header([](Header& h) { h.sections[D::kStates].offset += 2; });
        QTest::newRow("pairs looked for past the table")
            << header([](Header& h) { h.pairProbes = std::uint32_t(1) << h.pairSlotsLog2; });
        QTest::newRow("a section of the wrong size")
            << header([](Header& h) { h.sections[D::kStates].bytes -= sizeof(D::Node); });
    }
    void unusableDictionaryRefused() {
        QFETCH(MakeFile, make);
        QTemporaryDir dir;
        // The dictionary sits in a data subfolder, and the message must begin with this full path
        // in quotes.
        const QString path = dir.filePath(u"data/segment.dict"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"data"_s)));
        make(path);
        try {
            WordSegmenter segmenter(path);
            QFAIL("the dictionary was taken");
        } catch (const SegmenterError& e) {
            QVERIFY2(e.message().startsWith(u"无法按词替换：分词词典“"_s + path + u"”"_s),
                     qPrintable(e.message()));
        }
    }

    // The whole checksum is read once for a version of the file, and a note
    // in the user's cache spares later opens; a byte flipped in place since is still
    // found, since the note no longer speaks for the file.
    void aCheckedDictionary_isNotReadWholeAgain_butAFlippedOneIsRefused() {
        QTemporaryDir dir;
        const QByteArray good = test::readFile(kDictionary);
        const QString path = dictionaryFile(dir, good);
        QTemporaryDir cache;
        // The cache is pointed at a temporary folder for this test, and the scope guard unsets the
        // variable again on exit.
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
        WordSegmenter(path).boundaries(u"许可证"_s, 1);
        const QStringList notes =
            QDir(cache.filePath(u"zorvaneseo"_s)).entryList({u"*.checked"_s}, QDir::Files);
        QCOMPARE(notes.size(), 1);
        QVERIFY(!QFileInfo::exists(path + u".checked"_s));  // never beside the dictionary
        const QString note = cache.filePath(u"zorvaneseo/"_s + notes.first());
        // The note counts from the tick after the file's last change.
        test::setModifiedTime(note, QFileInfo(path).lastModified().toMSecsSinceEpoch() * 1000000 +
                                        qint64(5) * 1000 * 1000 * 1000);
        const WordBoundaries words = WordSegmenter(path).boundaries(u"许可证"_s, 1);
        QCOMPARE(words.count(), 2);  // 许可证 stands whole
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The last byte is rewritten in place with one bit changed, so the file keeps its size.
        file.seek(good.size() - 1);
        file.write(QByteArray(1, char(good.back() ^ 0x40)));
        file.close();
        QVERIFY_THROWS_EXCEPTION(SegmenterError, WordSegmenter{path});
    }

    // Numbers out of place under a good checksum: found when used, never
    // read past.
    void wrongButSignedDictionaryFailsWhenUsed_data() {
        QTest::addColumn<Forgery>("forgery");
        using D = SegmentDictionary;
        // 许's root child is set to a state far beyond the state count.
        QTest::newRow("a root child beyond the states") << Forgery([](QByteArray& b) {
            forge<D::State>(b, D::kRootChildren, u'许' * sizeof(D::State), 0x7FFFFFFF);
        });
        QTest::newRow("a pair's state beyond the states") << Forgery([](QByteArray& b) {
            forge<D::State>(b, D::kPairs, xuKeSlot(b) * sizeof(D::Pair) + offsetof(D::Pair, state),
                            0x7FFFFFFF);
        });
        QTest::newRow("children beyond the states") << Forgery([](QByteArray& b) {
            // The next node's firstChild bounds 许可's children, and here it points far past the
            // states.
            forge<D::State>(b, D::kStates, firstChildOf(xuKe(b) + 1), 0x7FFFFFFF);
        });
        QTest::newRow("children that end before they begin") << Forgery([](QByteArray& b) {
            // Setting the next node's firstChild back to 许可's own state makes the children end
            // before they begin.
            forge<D::State>(b, D::kStates, firstChildOf(xuKe(b) + 1), xuKe(b));
        });
    }
    void wrongButSignedDictionaryFailsWhenUsed() {
        QFETCH(Forgery, forgery);
        QByteArray bytes = SegmentDictionary::compile(kForgeryDictionary);
        forgery(bytes);
        QTemporaryDir dir;
        const QString path = dictionaryFile(dir, bytes);
        const WordSegmenter segmenter(path);
        // With one thread or two, the damage must surface as a SegmenterError carrying the full
        // message.
        for (const unsigned threads : {1u, 2u}) {
            try {
                segmenter.boundaries(kForgeryText, threads);
                QFAIL("the damage went unseen");
            } catch (const SegmenterError& e) {
                QCOMPARE(e.message(),
                         u"无法按词替换：分词词典“"_s + path + u"”已损坏。请重新安装本程序。"_s);
            }
        }
    }

private:
    // Built once in initTestCase from kDictionary.
    std::unique_ptr<WordSegmenter> segmenter_;
};

// The segmenter needs no widgets, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestWordSegmenter)
#include "TestWordSegmenter.moc"
