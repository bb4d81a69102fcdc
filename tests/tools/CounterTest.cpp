/*
 * Tests `CountGoodChip`. With the default settings, it adds one to the counter text and plays the
 * good-chip tones. With `CheckBox1` on, it also advances the serial in `Edit2` and stamps it into
 * `DataBuffer`. When `OpAbort` marks a failed pass, it changes nothing and does not beep. When the
 * counter text is not a number, counting starts again at 1, and a refused stamp still counts the
 * chip.
 */
#include <QCheckBox>
#include <QLineEdit>

#include "buffer/DataBuffer.h"
#include "link/LinkGlobals.h"
#include "support/Fixture.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"

namespace {

class CounterTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    CreateProductionWindows();
  }
  // The counter field starts at "0" and is handed to `CountGoodChip` by pointer.
  QLineEdit counter{"0"};
};

TEST_F(CounterTest, WithTheDefaultsAGoodChipOnlyBeepsAndCounts) {
  CountGoodChip(&counter);
  EXPECT_EQ(counter.text().toStdString(), "1");
  // The good-chip tone: the default beep, then a low one.
  EXPECT_EQ(clock.tones, (std::vector<std::pair<int, int>>{{800, 100}, {300, 200}}));
  // Scanning the whole buffer shows that no serial was stamped anywhere.
  for (int i = 0; i < DataBufferSize; ++i) ASSERT_EQ(DataBuffer[i], 0) << i;
  EXPECT_EQ(Setting1->Edit2->text().toStdString(), "0");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CounterTest, EveryGoodChipAdvancesTheSerial) {
  Setting1->CheckBox1->setChecked(true);
  CountGoodChip(&counter);
  CountGoodChip(&counter);
  EXPECT_EQ(counter.text().toStdString(), "2");
  EXPECT_EQ(Setting1->Edit2->text().toStdString(), "2");
  // After two good chips, the serial 2 sits at 0xFFF and the byte after it is still 0.
  EXPECT_EQ(DataBuffer[0xFFF], 2);
  EXPECT_EQ(DataBuffer[0x1000], 0);
}

TEST_F(CounterTest, AFailedPassDoesNothing) {
  Setting1->CheckBox1->setChecked(true);
  Setting1->CheckBox2->setChecked(true);
  // `OpAbort` 1 marks the pass as failed, so even with both boxes on, the counter, the beep, the
  // serial and the buffer stay as they were.
  OpAbort = 1;
  CountGoodChip(&counter);
  EXPECT_EQ(counter.text().toStdString(), "0");
  EXPECT_EQ(clock.beeps, 0);
  EXPECT_EQ(Setting1->Edit2->text().toStdString(), "0");
  for (int i = 0; i < DataBufferSize; ++i) ASSERT_EQ(DataBuffer[i], 0) << i;
}

TEST_F(CounterTest, ACounterThatIsNoNumberStartsAgainAtOne) {
  counter.setText("many");
  CountGoodChip(&counter);
  EXPECT_EQ(counter.text().toStdString(), "1");
}

TEST_F(CounterTest, ARefusedStampStillCountsTheChip) {
  Setting1->CheckBox1->setChecked(true);
  // An `Edit5` value that is not an integer makes the stamp fail with a message and leaves the
  // serial at "0", while the counter still advances.
  Setting1->Edit5->setText("x");
  CountGoodChip(&counter);
  EXPECT_EQ(counter.text().toStdString(), "1");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"'x' is not a valid integer value"});
  EXPECT_EQ(Setting1->Edit2->text().toStdString(), "0");
}

}  // namespace
