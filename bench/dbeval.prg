// DBEVAL over 100,000 records: builds the table in a scratch folder, then
// times a full pass that reads three fields of every record.

#define DIR_B   "tmpbench_dbeval"
#define RECORDS 100000

function Main()
   local s := hb_ps(), cFile := DIR_B + s + "bench", n, nSum := 0, nCount := 0, t
   field NAME, AMOUNT, QTY

   MakeDir( DIR_B )
   dbCreate( cFile, { { "NAME", "C", 20, 0 }, { "AMOUNT", "N", 10, 2 }, { "QTY", "N", 5, 0 } } )
   USE ( cFile ) EXCLUSIVE NEW
   t := Seconds()
   for n := 1 to RECORDS
      dbAppend()
      REPLACE NAME WITH "name " + hb_ntos( n ), AMOUNT WITH n / 4, QTY WITH n % 1000
   next
   ? "append", RECORDS, "records:", Seconds() - t, "s"

   t := Seconds()
   dbEval( {|| nSum += AMOUNT + QTY, nCount += iif( Left( NAME, 1 ) == "n", 1, 0 ) } )
   ? "dbeval", RECORDS, "records:", Seconds() - t, "s", "sum", nSum, "count", nCount

   dbCloseArea()
   FErase( cFile + ".dbf" )
   DirRemove( DIR_B )
   return NIL
