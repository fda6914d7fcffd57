#include "recorder/audio/audio_observer.h"

#include <gtest/gtest.h>

#include "recorder/audio/audio_errors.h"
#include "tests/recorder/audio/audio_test_components.h"

namespace pvx {
namespace {

using test::TTestConsumer;
using test::TTestProducer;

TEST(AudioObserverChain, DeliversToEveryObserverInAttachmentOrderUntilDetached) {
  std::vector<std::string> log;
  TTestProducer producer;
  TTestConsumer a("a", &log), b("b", &log);
  a.Observer->SetSubject(&producer);
  b.Observer->SetSubject(&producer);
  EXPECT_EQ(a.Observer->SubjectComponent(), &producer);
  EXPECT_EQ(Supports<IdeAudioSubject>(&producer)->GetFormat(), &producer.Format);
  producer.Send("1");
  a.Observer->SetSubject(nullptr);
  producer.Send("2");
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
  EXPECT_EQ(a.Observer->SubjectComponent(), nullptr);
}

TEST(AudioObserverChain, AnObserverThatDetachesItselfDoesNotMakeTheNextOneMissTheBlock) {
  std::vector<std::string> log;
  TTestProducer producer;
  TTestConsumer a("a", &log), b("b", &log), c("c", &log);
  for (TTestConsumer* consumer : {&a, &b, &c}) consumer->Observer->SetSubject(&producer);
  b.OnReceived = [&b] { b.Observer->SetSubject(nullptr); };
  producer.Send("x");
  EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x", "c:x"}));
  EXPECT_EQ(producer.Subject->Observers().size(), 2u);
}

TEST(AudioObserverChain, AFailingObserverIsOfferedToTheErrorEventWhichMaySwallowIt) {
  std::vector<std::string> log;
  TTestProducer producer;
  TTestConsumer a("a", &log), b("b", &log);
  a.Observer->SetSubject(&producer);
  b.Observer->SetSubject(&producer);
  a.OnReceived = [] { throw EACMConversionError("Conversion not possible."); };

  // No handler: the first failure reaches the producer and later observers get nothing.
  EXPECT_THROW(producer.Send("1"), EACMConversionError);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));

  IdeAudioObserver* reported = nullptr;
  std::string message;
  producer.Subject->OnObserverError = [&](IdeAudioSubject* sender, IdeAudioObserver* observer, const std::exception& e,
                                          bool& raise) {
    EXPECT_EQ(sender, producer.Subject.get());
    reported = observer;
    message = e.what();
    raise = false;
  };
  log.clear();
  EXPECT_NO_THROW(producer.Send("2"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2"}));
  EXPECT_EQ(reported, a.Observer.get());
  EXPECT_EQ(message, "Conversion not possible.");

  // RaiseByDefault False swallows the failure unless the handler asks for it.
  producer.Subject->OnObserverError = nullptr;
  producer.Subject->RaiseByDefault = false;
  EXPECT_NO_THROW(producer.Send("3"));
}

TEST(AudioObserverChain, RefusesBrokenWiringBeforeAnythingChanges) {
  std::vector<std::string> log;
  TTestProducer producer;
  TTestConsumer consumer("c", &log);
  consumer.Observer->SetSubject(&producer);
  TComponent plain(nullptr);
  const struct {
    TComponent* source;
    const char* message;
  } cases[] = {
      {&consumer, "Component cannot observe itself."},
      {&plain, "The selected component is not an audio subject."},
  };
  for (const auto& c : cases) {
    try {
      consumer.Observer->SetSubject(c.source);
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EACMError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(consumer.Observer->SubjectComponent(), &producer);
    EXPECT_EQ(producer.Subject->Observers().size(), 1u);
  }
}

TEST(AudioObserverChain, EitherEndMayGoFirst) {
  std::vector<std::string> log;
  TTestConsumer consumer("c", &log);
  {
    TTestProducer producer;
    consumer.Observer->SetSubject(&producer);
  }
  EXPECT_EQ(consumer.Observer->SubjectComponent(), nullptr);

  TTestProducer producer;
  {
    TTestConsumer transient("t", &log);
    transient.Observer->SetSubject(&producer);
    EXPECT_EQ(producer.Subject->Observers().size(), 1u);
  }
  EXPECT_TRUE(producer.Subject->Observers().empty());
  producer.Send("after");
  EXPECT_TRUE(log.empty());
}

TEST(AudioObserverChain, InterfaceQueriesFallBackToTheOwner) {
  std::vector<std::string> log;
  TTestProducer producer;
  TTestConsumer consumer("c", &log);
  EXPECT_EQ(Supports<IdeAudioObserver>(producer.Subject.get()), nullptr);
  EXPECT_EQ(Supports<IdeAudioSubject>(consumer.Observer.get()), nullptr);
  EXPECT_EQ(Supports<IdeAudioObserver>(consumer.Observer.get()), consumer.Observer.get());
  EXPECT_EQ(Supports<IdeAudioSubject>(producer.Subject.get()), producer.Subject.get());
}

}  // namespace
}  // namespace pvx
