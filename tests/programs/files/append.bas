10 REM Append writes over the end-of-file mark; closing twice does nothing
20 OPEN "O",#1,"LOG.TXT": PRINT #1,"FIRST": CLOSE #1: CLOSE #1
30 OPEN "LOG.TXT" FOR APPEND AS #1: PRINT "LOF";LOF(1): PRINT #1,"SECOND": CLOSE
40 OPEN "A",#3,"LOG.TXT": PRINT #3,"THIRD";: CLOSE
50 OPEN "I",#1,"LOG.TXT": PRINT "LOF";LOF(1)
60 WHILE NOT EOF(1): LINE INPUT #1,L$: PRINT "[";L$;"]": WEND
70 CLOSE
80 OPEN "I",#1,"LOG.TXT": A$=INPUT$(LOF(1)-1,#1)
90 FOR I=1 TO LEN(A$): PRINT ASC(MID$(A$,I));: NEXT: PRINT
100 REM An output file closed unwritten holds only the end-of-file mark, which reads as the end
110 CLOSE: OPEN "O",#1,"LOG.TXT": CLOSE: OPEN "I",#1,"LOG.TXT": PRINT "LOF";LOF(1);EOF(1)
120 CLOSE: OPEN "I",#1,"LOG.TXT": A$=INPUT$(1,#1)
