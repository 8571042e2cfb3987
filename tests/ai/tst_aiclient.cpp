#include "support/FakeAnthropic.h"

#include "ai/AIClient.h"
#include "ai/AIRequest.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using std::chrono::milliseconds;

namespace {

struct Outcome {
    AIResult result;
    int attempts = 0;
    QList<qint64> delays; // the waits before each retry
};

// The lowest and highest wait the jittered back-off may pick.
struct WaitRange {
    qint64 least;
    qint64 most;
};

} // namespace

Q_DECLARE_METATYPE(QList<WaitRange>)

class TestAIClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeAnthropic>();
        m_client = std::make_unique<AIClient>();
        // Waits pass at once and are only recorded: no test waits in real time.
        AIClient::Timing timing;
        timing.wait = [](milliseconds, QObject *context, std::function<void()> then) {
            QTimer::singleShot(0, context, std::move(then));
        };
        m_client->setTiming(timing);
    }

    void cleanup()
    {
        m_client.reset();
        m_fake.reset();
        qunsetenv(AIClient::baseUrlVariable);
    }

    void sendsTheDocumentedRequest_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("the service's own address") << QString() << QByteArray("/v1/messages");
        QTest::newRow("a gateway's path, trailing slash") << u"/gateway/"_qs << QByteArray("/gateway/v1/messages");
    }

    void sendsTheDocumentedRequest()
    {
        QFETCH(QString, basePath);
        QFETCH(QByteArray, path);
        qputenv(AIClient::baseUrlVariable, (m_fake->url().toString() + basePath).toUtf8());
        const Outcome outcome = complete(u"Summarise."_qs, u"line one\n\n  line two  \n"_qs);
        QVERIFY(outcome.result.ok);

        QCOMPARE(m_fake->requests().size(), 1);
        const FakeAnthropic::Request &request = m_fake->requests().first();
        QCOMPARE(request.line, "POST " + path + " HTTP/1.1");
        QCOMPARE(request.headers.value("x-api-key"), QByteArray("sk-test-key"));
        // The note's text as it stands, blank lines and spaces included.
        QCOMPARE(request.json(),
            QJsonDocument::fromJson(
                R"({"model": "claude-test", "max_tokens": 4096,
            "system": "Summarise.", "messages": [{"role": "user", "content": "line one\n\n  line two  \n"}]})")
                .object());
    }

    // Each row: the service's answers in order, what the run ends with, the waits before its retries, its time-out.
    void answers_data()
    {
        QTest::addColumn<Responses>("responses");
        QTest::addColumn<QString>("expected"); // the text, or "error: " and the error's description
        QTest::addColumn<QList<WaitRange>>("waits");
        QTest::addColumn<int>("timeoutMs");
        using F = FakeAnthropic;
        const auto row = [](const char *name, const Responses &responses, const QString &expected,
                             const QList<WaitRange> &waits = {}, int timeoutMs = 120'000) {
            QTest::newRow(name) << responses << expected << waits << timeoutMs;
        };
        row("error object: its message",
            {F::raw(
                400, R"({"type":"error","error":{"type":"invalid_request_error","message":"max_tokens: too large"}})")},
            u"error: max_tokens: too large"_qs);
        row("bare status", {F::raw(404, {})}, u"error: HTTP 404"_qs);
        // An empty reply would wipe the note.
        row("only empty text", {F::raw(200, R"({"content":[{"type":"text","text":""}]})")},
            u"error: The AI service returned an unexpected response."_qs);
        row("text blocks joined in order, other blocks left out",
            {F::raw(200,
                R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"text","text":"A"},)"
                R"({"type":"tool_use","text":"not this"},{"type":"text","text":"\nB\n"}]})")},
            u"A\nB\n"_qs);
        row("429 waits as retry-after says", {F::error(429, u"slow down"_qs, "3"), F::text(u"done"_qs)}, u"done"_qs,
            {{3000, 3000}});
        row("retries spent, with growing jittered waits: the last error",
            {F::error(503), F::error(500), F::error(502, u"bad gateway"_qs)}, u"error: bad gateway"_qs,
            {{375, 500}, {750, 1000}});
        row("a transport failure is retried", {F::cutOff(), F::text(u"done"_qs)}, u"done"_qs, {{375, 500}});
        row("retry-after over 60 s: the back-off instead", {F::error(429, {}, "120"), F::text(u"done"_qs)}, u"done"_qs,
            {{375, 500}});
        row("400 is never retried", {F::error(400, u"bad request"_qs)}, u"error: bad request"_qs);
        row("a wait past the time-out ends the run with the error", {F::error(429, u"slow down"_qs, "5")},
            u"error: slow down"_qs, {}, 2000);
    }

    void answers()
    {
        QFETCH(Responses, responses);
        QFETCH(QString, expected);
        QFETCH(QList<WaitRange>, waits);
        QFETCH(int, timeoutMs);
        AIClient::Timing timing = m_client->timing();
        timing.timeout = milliseconds(timeoutMs);
        m_client->setTiming(timing);
        m_fake->enqueue(responses);

        const Outcome outcome = complete();
        QCOMPARE(outcome.result.ok ? outcome.result.text : u"error: "_qs + outcome.result.error, expected);
        QCOMPARE(outcome.attempts, int(waits.size()) + 1);
        QCOMPARE(m_fake->requests().size(), outcome.attempts);
        QCOMPARE(outcome.delays.size(), waits.size());
        for (qsizetype i = 0; i < waits.size(); ++i) {
            QVERIFY2(outcome.delays[i] >= waits[i].least && outcome.delays[i] <= waits[i].most,
                qPrintable(u"wait %1 was %2 ms"_qs.arg(i).arg(outcome.delays[i])));
        }
    }

    void aSilentServiceTimesOut()
    {
        AIClient::Timing timing = m_client->timing();
        timing.timeout = milliseconds(300);
        m_client->setTiming(timing);
        m_fake->hold();
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = complete();
        QCOMPARE(outcome.result.error, AIClient::timedOutText());
        QCOMPARE(outcome.attempts, 1); // no time is left for another
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void keyGoesOnlyOverHttpsOrToThisComputer_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https gateway") << u"https://gateway.example.com/anthropic"_qs << true;
        QTest::newRow("http to elsewhere in 127/8") << u"http://127.4.5.6"_qs << true;
        QTest::newRow("http to localhost") << u"http://LOCALHOST:9"_qs << true;
        QTest::newRow("http to ::1") << u"http://[::1]:9"_qs << true;
        QTest::newRow("http to a host named like loopback") << u"http://127.0.0.1.example.com"_qs << false;
        QTest::newRow("not an address") << u"api.anthropic.com"_qs << false;
    }

    void keyGoesOnlyOverHttpsOrToThisComputer()
    {
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        QCOMPARE(!AIClient::refusalFor(QUrl(base)).has_value(), allowed);
    }

    void aRefusedAddressSendsNothingAndHidesItsPassword()
    {
        qputenv(AIClient::baseUrlVariable, "http://user:hunter2@example.com");
        const Outcome outcome = complete();
        QVERIFY(!outcome.result.ok);
        QVERIFY2(outcome.result.error.contains(u"http://example.com"_qs), qPrintable(outcome.result.error));
        QVERIFY(!outcome.result.error.contains(u"hunter2"_qs));
        QCOMPARE(outcome.attempts, 0);
    }

private:
    Outcome complete(const QString &prompt = u"Do it."_qs, const QString &body = u"text"_qs)
    {
        Outcome outcome;
        AIRequest *request = m_client->complete(prompt, body, u"sk-test-key"_qs, u"claude-test"_qs);
        QSignalSpy finished(request, &AIRequest::finished);
        connect(request, &AIRequest::retrying, this,
            [&outcome](int, qint64 delay, const QString &) { outcome.delays.append(delay); });
        connect(request, &AIRequest::finished, this, [&outcome, request](const AIResult &result) {
            outcome.result = result;
            outcome.attempts = request->attempts();
        });
        // Reported later, never from within complete(): callers connect after the
        // call.
        if (!finished.isEmpty() || !finished.wait(10000))
            outcome.result = AIResult::failure(u"no single, later report"_qs);
        return outcome;
    }

    std::unique_ptr<FakeAnthropic> m_fake;
    std::unique_ptr<AIClient> m_client;
};

QTEST_GUILESS_MAIN(TestAIClient)
#include "tst_aiclient.moc"
