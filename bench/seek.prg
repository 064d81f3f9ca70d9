// Index build and seeks: 100,000 records indexed on a text key, then 10,000
// DBSEEKs of keys spread over the table, on an NTX and on a CDX order.

#define DIR_B   "tmpbench_seek"
#define RECORDS 100000
#define SEEKS   10000

function Main()
   local s := hb_ps(), cFile := DIR_B + s + "bench", n, t, nFound, cRdd
   field CODE, QTY

   MakeDir( DIR_B )
   dbCreate( cFile, { { "CODE", "C", 12, 0 }, { "QTY", "N", 8, 0 } } )
   USE ( cFile ) EXCLUSIVE NEW
   for n := 1 to RECORDS
      dbAppend()
      REPLACE CODE WITH "K" + StrZero( ( n * 7919 ) % RECORDS, 8 ), QTY WITH n
   next
   dbCloseArea()

   for each cRdd in { "DBFNTX", "DBFCDX" }
      USE ( cFile ) VIA ( cRdd ) EXCLUSIVE NEW
      t := Seconds()
      INDEX ON CODE TO ( cFile + "_code" )
      ? cRdd, "index", RECORDS, "keys:", Seconds() - t, "s"
      t := Seconds()
      nFound := 0
      for n := 1 to SEEKS
         if dbSeek( "K" + StrZero( ( n * 37 ) % RECORDS, 8 ) )
            nFound++
         endif
      next
      ? cRdd, "seek", SEEKS, "keys:", Seconds() - t, "s", "found", nFound
      dbCloseArea()
      FErase( cFile + "_code" + iif( cRdd == "DBFNTX", ".ntx", ".cdx" ) )
   next

   FErase( cFile + ".dbf" )
   DirRemove( DIR_B )
   return NIL
