// Running a widget-making script many times does not grow the process.
#include <QWidget>
#include <fstream>

#include "qt/qtbind_support.h"

namespace {

// Reads the second field of /proc/self/statm, the resident page count, and converts it to kB: with
// 4096-byte pages, 1000 pages give 4000 kB. If the file cannot be read, resident stays 0.
long residentKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

class QtBindLeak : public lktest::BindingTest {};

TEST_F(QtBindLeak, WidgetScriptThousandTimes) {
  xb::Value image = lktest::compileScript(R"prg(
function Main()
   local oDlg := QDialog(), oLay := QVBoxLayout(), i, o, oList := QListWidget( oDlg )
   oDlg:setLayout( oLay )
   oDlg:setWindowTitle( "leak" )
   for i := 1 to 5
      o := QPushButton( "Button " + Str( i ), oDlg )
      oLay:addWidget( o )
      o:connect( "clicked()", {|| oDlg:done( i ) } )
      oList:addItem( QListWidgetItem( "row" + Str( i ) ) )
   next
   oLay:addWidget( oList )
   o := QLabel( "x", oDlg )
   o:setPixmap( QPixmap() )
   o:setFont( QFont( "Courier", 12 ) )
   o:setPalette( QPalette() )
   QStandardItemModel( 2, 2, oDlg ):setItem( 0, 0, QStandardItem( "cell" ) )
   QTableWidgetItem( "free item" )
   QColor( 1, 2, 3 )
return nil
)prg");
  ASSERT_FALSE(image.isNil());
  for (int i = 0; i < 200; ++i) lktest::runImage(image);   // warm caches and pools
  // Taken after the warm-up runs. For the count to match later, every widget a run creates must be
  // gone once that run ends.
  const size_t widgets = QApplication::allWidgets().size();
  const long before = residentKb();
  for (int i = 0; i < 1000; ++i) lktest::runImage(image);
  const long after = residentKb();
  EXPECT_EQ(QApplication::allWidgets().size(), widgets);
  // 3 * 1024 kB over 1000 runs allows about 3 kB of growth per run.
  EXPECT_LT(after - before, 3 * 1024) << "before " << before << " kB, after " << after << " kB";
}
