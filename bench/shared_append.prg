// Updating an indexed table opened SHARED: 50,000 records with one order on
// a 10-byte key, then 2,000 times APPEND BLANK + REPLACE + DBUNLOCK, for an
// NTX order, a CDX tag and an NSX tag, with ascending and with scattered
// keys; the same on the table opened EXCLUSIVE for comparison.

#define DIR_B   "tmpbench_shared"
#define RECORDS 50000
#define APPENDS 2000

function Main()
   local s := hb_ps(), cFile := DIR_B + s + "bench", n, t, cRdd, lShared, lScatter, cExt
   field K

   MakeDir( DIR_B )
   dbCreate( cFile, { { "K", "C", 10, 0 } } )
   USE ( cFile ) EXCLUSIVE NEW
   for n := 1 to RECORDS
      dbAppend()
      REPLACE K WITH StrZero( ( n * 7919 ) % 1000000, 10 )
   next
   dbCloseArea()

   for each cRdd in { "DBFNTX", "DBFCDX", "DBFNSX" }
      cExt := iif( cRdd == "DBFNTX", ".ntx", iif( cRdd == "DBFCDX", ".cdx", ".nsx" ) )
      for each lScatter in { .F., .T. }
         for each lShared in { .T., .F. }
            USE ( cFile ) VIA ( cRdd ) EXCLUSIVE NEW
            INDEX ON K TO ( cFile + "_k" )
            dbCloseArea()
            USE ( cFile ) VIA ( cRdd ) SHARED NEW
            if ! lShared
               dbCloseArea()
               USE ( cFile ) VIA ( cRdd ) EXCLUSIVE NEW
            endif
            dbSetIndex( cFile + "_k" )
            t := Seconds()
            for n := 1 to APPENDS
               APPEND BLANK
               REPLACE K WITH iif( lScatter, StrZero( ( n * 104729 ) % 1000000, 10 ), "Z" + StrZero( n, 9 ) )
               dbUnlock()
            next
            ? cRdd, iif( lShared, "shared   ", "exclusive" ), iif( lScatter, "scattered", "ascending" ), ;
              Seconds() - t, "s", ordKeyCount()
            dbCloseArea()
            FErase( cFile + "_k" + cExt )
            USE ( cFile ) EXCLUSIVE NEW
            dbGoto( RECORDS + 1 )
            dbEval( {|| dbDelete() }, , , , , .T. )
            PACK
            dbCloseArea()
         next
      next
   next

   FErase( cFile + ".dbf" )
   DirRemove( DIR_B )
   return NIL
