// The forms designer and the layout sample, which use the binding the most,
// run to their end through it: every modal window is closed by a timer as it
// opens, and no run-time error reaches the error block.
#include <QDialog>
#include <QTimer>
#include <filesystem>

#include "hostapi/hostapi.h"
#include "qt/qtbind_support.h"
#include "samples/samples.h"
#include "shell/shell.h"

namespace {

std::string sampleText(const std::string& name) {
  for (const xb::app::SampleText* s = xb::app::sampleTexts(); s->name; ++s)
    if (name == s->name) return std::string(s->bytes, s->size);
  return std::string();
}

}  // namespace

class QtBindSamples : public lktest::BindingTest {
 protected:
  static void SetUpTestSuite() {
    lktest::startBinding();
    xb::app::registerHostFunctions(false);
    xb::app::extendClasses();
  }
};

TEST_F(QtBindSamples, RunWithoutErrors) {
  auto previous = std::filesystem::current_path();
  char pattern[] = "/tmp/qtbind-samples-XXXXXX";
  std::filesystem::path dir = mkdtemp(pattern);
  std::filesystem::current_path(dir);

  int closed = 0;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QDialog* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!d && w->isVisible() && w->isModal()) d = qobject_cast<QDialog*>(w);
    if (d) {
      d->done(0);
      ++closed;
    }
  });
  closer.start();

  // The two that include no header: the forms designer and the layout mock-up.
  for (const char* name : {"layouts.prg", "designer.prg"}) {
    std::string text = sampleText(name);
    ASSERT_FALSE(text.empty()) << name;
    // The runner's renaming of the start function, and an error block that
    // shows what failed.
    for (size_t p = 0; (p = text.find("Main", p)) != std::string::npos; p += 6) text.replace(p, 4, "__Main");
    xb::Value image = lktest::compileScript(text);
    ASSERT_FALSE(image.isNil()) << name;
    xb::Value saved = xb::errorBlock();
    std::string failure;
    xb::setErrorBlock(xb::newNativeBlock(
        [&](xb::Ctx& c) {
          xb::Value e = c.arg(1);
          failure = xb::sendMessage(e, "description").str() + " " + xb::sendMessage(e, "operation").str();
          xb::requestBreak();
        },
        "TEST"));
    int before = closed;
    lktest::runImage(image);
    xb::setErrorBlock(saved);
    EXPECT_EQ(failure, "") << name;
    EXPECT_GT(closed, before) << name << " showed no modal window";
  }
  closer.stop();
  std::filesystem::current_path(previous);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
