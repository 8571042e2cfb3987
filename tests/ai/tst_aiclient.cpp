#include "support/FakeAnthropic.h"

#include "ai/AIClient.h"
#include "ai/AIRequest.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Responses = QList<FakeAnthropic::Response>;
using std::chrono::milliseconds;

namespace {

struct Outcome {
    AIResult result;
    int attempts = 0;
    QList<qint64> delays; // the waits before each retry
};

// Fixed rows of the retry table: the lowest and highest wait the jittered back-off may pick.
struct WaitRange {
    qint64 least;
    qint64 most;
};

} // namespace

Q_DECLARE_METATYPE(Responses)
Q_DECLARE_METATYPE(QList<WaitRange>)

class TestAIClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeAnthropic>();
        qputenv(AIClient::baseUrlVariable, m_fake->url().toEncoded());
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
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.headers.value("x-api-key"), QByteArray("sk-test-key"));
        QCOMPARE(request.headers.value("anthropic-version"), QByteArray("2023-06-01"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = request.json();
        QCOMPARE(body.keys(), (QStringList {u"max_tokens"_qs, u"messages"_qs, u"model"_qs, u"system"_qs}));
        QCOMPARE(body.value(u"model"_qs).toString(), u"claude-test"_qs);
        QCOMPARE(body.value(u"max_tokens"_qs).toInt(), 4096);
        QCOMPARE(body.value(u"system"_qs).toString(), u"Summarise."_qs);
        const QJsonArray messages = body.value(u"messages"_qs).toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].toObject().keys(), (QStringList {u"content"_qs, u"role"_qs}));
        QCOMPARE(messages[0][u"role"_qs].toString(), u"user"_qs);
        QCOMPARE(messages[0][u"content"_qs].toString(), u"line one\n\n  line two  \n"_qs); // as it stands
    }

    void readsTheResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // the text, or the error's description

        const QString unexpected = u"The AI service returned an unexpected response."_qs;
        QTest::newRow("error object: its message")
            << 400
            << QByteArray(
                   R"({"type":"error","error":{"type":"invalid_request_error","message":"max_tokens: too large"}})")
            << false << u"max_tokens: too large"_qs;
        QTest::newRow("bare status") << 404 << QByteArray() << false << u"HTTP 404"_qs;
        QTest::newRow("error status with a non-JSON body")
            << 403 << QByteArray("<html>Forbidden</html>") << false << u"HTTP 403"_qs;
        QTest::newRow("success with a non-JSON body") << 200 << QByteArray("hello") << false << unexpected;
        QTest::newRow("no text blocks") << 200 << QByteArray(R"({"content":[{"type":"tool_use","id":"t","input":{}}]})")
                                        << false << unexpected;
        QTest::newRow("only empty text") << 200 << QByteArray(R"({"content":[{"type":"text","text":""}]})") << false
                                         << unexpected;
        QTest::newRow("content not an array") << 200 << QByteArray(R"({"content":"text"})") << false << unexpected;
        QTest::newRow("several text blocks, joined in order")
            << 200 << QByteArray(R"({"content":[{"type":"text","text":"One "},{"type":"text","text":"two"}]})") << true
            << u"One two"_qs;
        QTest::newRow("non-text blocks mixed in")
            << 200
            << QByteArray(R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"text","text":"A"},)"
                          R"({"type":"tool_use","text":"not this"},{"type":"text","text":"\nB\n"}]})")
            << true << u"A\nB\n"_qs;
    }

    void readsTheResponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        m_fake->enqueue(FakeAnthropic::raw(status, body));
        const Outcome outcome = complete();
        QCOMPARE(outcome.result.ok, ok);
        QCOMPARE(ok ? outcome.result.text : outcome.result.error, expected);
        QCOMPARE(outcome.attempts, 1);
    }

    void retries_data()
    {
        QTest::addColumn<Responses>("responses");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("expected"); // the text, or the error's description
        QTest::addColumn<QList<WaitRange>>("waits");
        using F = FakeAnthropic;
        const int limit = 120'000;
        QTest::newRow("429 waits as retry-after says") << Responses {F::error(429, u"slow down"_qs, "3"),
            F::text(u"done"_qs)} << limit << u"done"_qs << QList<WaitRange> {{3000, 3000}};
        QTest::newRow("529 twice, then success, with growing jittered waits")
            << Responses {F::error(529, u"Overloaded"_qs), F::error(529, u"Overloaded"_qs), F::text(u"done"_qs)}
            << limit << u"done"_qs << QList<WaitRange> {{375, 500}, {750, 1000}};
        QTest::newRow("retries spent: the last error")
            << Responses {F::error(503), F::error(500), F::error(502, u"bad gateway"_qs)} << limit << u"bad gateway"_qs
            << QList<WaitRange> {{375, 500}, {750, 1000}};
        QTest::newRow("a transport failure is retried")
            << Responses {F::cutOff(), F::text(u"done"_qs)} << limit << u"done"_qs << QList<WaitRange> {{375, 500}};
        QTest::newRow("408 and 409 are retried") << Responses {F::error(408), F::error(409), F::text(u"done"_qs)}
                                                 << limit << u"done"_qs << QList<WaitRange> {{375, 500}, {750, 1000}};
        QTest::newRow("retry-after over 60 s: the back-off instead") << Responses {F::error(429, {}, "120"),
            F::text(u"done"_qs)} << limit << u"done"_qs << QList<WaitRange> {{375, 500}};
        QTest::newRow("400 is never retried")
            << Responses {F::error(400, u"bad request"_qs)} << limit << u"bad request"_qs << QList<WaitRange> {};
        QTest::newRow("a wait past the time-out ends the run with the error")
            << Responses {F::error(429, u"slow down"_qs, "5")} << 2000 << u"slow down"_qs << QList<WaitRange> {};
    }

    void retries()
    {
        QFETCH(Responses, responses);
        QFETCH(int, timeoutMs);
        QFETCH(QString, expected);
        QFETCH(QList<WaitRange>, waits);
        AIClient::Timing timing = m_client->timing();
        timing.timeout = milliseconds(timeoutMs);
        m_client->setTiming(timing);
        m_fake->enqueue(responses);

        const Outcome outcome = complete();
        QCOMPARE(outcome.result.ok ? outcome.result.text : outcome.result.error, expected);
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
        m_fake->enqueue(FakeAnthropic::silent());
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
        QTest::newRow("the public endpoint") << u"https://api.anthropic.com"_qs << true;
        QTest::newRow("https gateway") << u"https://gateway.example.com/anthropic"_qs << true;
        QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:8080"_qs << true;
        QTest::newRow("http to elsewhere in 127/8") << u"http://127.4.5.6"_qs << true;
        QTest::newRow("http to localhost") << u"http://LOCALHOST:9"_qs << true;
        QTest::newRow("http to ::1") << u"http://[::1]:9"_qs << true;
        QTest::newRow("http to a named host") << u"http://example.com"_qs << false;
        QTest::newRow("http to a private address") << u"http://10.0.0.1"_qs << false;
        QTest::newRow("http to a host named like loopback") << u"http://127.0.0.1.example.com"_qs << false;
        QTest::newRow("another scheme") << u"ftp://127.0.0.1"_qs << false;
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
        // Reported later, never from within complete(): callers connect after the call.
        if (!finished.isEmpty() || !finished.wait(10000))
            outcome.result = AIResult::failure(u"no single, later report"_qs);
        return outcome;
    }

    std::unique_ptr<FakeAnthropic> m_fake;
    std::unique_ptr<AIClient> m_client;
};

QTEST_GUILESS_MAIN(TestAIClient)
#include "tst_aiclient.moc"
