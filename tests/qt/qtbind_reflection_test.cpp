// Reflection as the forms designer uses it: a label's meta-object, its
// properties by index and by name, and QVariant:toString of their values.
#include <QLabel>
#include <QMetaProperty>

#include "qt/qtbind_support.h"

class QtBindReflection : public lktest::BindingTest {};

TEST_F(QtBindReflection, LabelProperties) {
  // The script lists every property as "name=value"; the test builds the same
  // list from Qt directly.
  std::string out = lktest::runScript(R"prg(
function Main()
   local o := QLabel( "Label_0101" ), oMeta, i, cName
   o:setToolTip( "0101" )
   oMeta := o:metaObject()
   ? oMeta:className(), oMeta:propertyCount()
   for i := 0 to oMeta:propertyCount() - 1
      cName := oMeta:property( i ):name()
      ? cName + "=" + o:property( cName ):toString()
   next
return nil
)prg");
  QLabel label("Label_0101");
  label.setToolTip("0101");
  const QMetaObject* mo = label.metaObject();
  std::string want = "\nQLabel " + std::string(10 - std::to_string(mo->propertyCount()).size(), ' ') +
                     std::to_string(mo->propertyCount());
  for (int i = 0; i < mo->propertyCount(); ++i) {
    QMetaProperty p = mo->property(i);
    want += "\n" + std::string(p.name()) + "=" + xb::qt::fromQString(label.property(p.name()).toString());
  }
  EXPECT_EQ(out, want);
  EXPECT_NE(out.find("\nobjectName="), std::string::npos);
  EXPECT_NE(out.find("\ntext=Label_0101"), std::string::npos);
  EXPECT_NE(out.find("\ntoolTip=0101"), std::string::npos);
  // A type that toString does not convert shows as "".
  EXPECT_NE(out.find("\nsizePolicy=\n"), std::string::npos);
  // Base classes' properties come first: objectName is the first one.
  EXPECT_EQ(out.find("\nobjectName="), out.find('\n', 1));
}

TEST_F(QtBindReflection, PropertiesByMessageName) {
  EXPECT_EQ(lktest::runScript(R"prg(
function Main()
   local o := QLabel( "x" ), v
   o:setWordWrap( .T. )
   o:setAlignment( 4 )
   ? o:wordWrap(), o:alignment(), o:isEnabled(), o:hasFocus()
   v := o:property( "text" )
   ? v:ClassName(), v:toString(), v:isValid(), o:property( "noSuch" ):isValid()
   ? o:setProperty( "lkTag", 42 ), o:property( "lkTag" ):toInt()
return nil
)prg"),
            "\n.T.          4 .T. .F.\nQVARIANT x .T. .F.\n.F.         42");
}
