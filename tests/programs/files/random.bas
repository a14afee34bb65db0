10 REM Records of 20 bytes: numbers as their bytes, a right-aligned text
20 ON ERROR GOTO 1000
30 OPEN "R",#1,"REC.DAT",20
40 FIELD #1, 2 AS N$, 4 AS S$, 8 AS D$, 6 AS T$
50 FOR I=1 TO 3
60 LSET N$=MKI$(I*100): LSET S$=MKS$(I/4): LSET D$=MKD$(I/8#): RSET T$="R"+STR$(I)
70 PUT #1
80 NEXT
90 PRINT "LOC";LOC(1);"LOF";LOF(1)
100 GET #1,2: PRINT CVI(N$);CVS(S$);CVD(D$);"[";T$;"]";LOC(1);EOF(1)
110 GET #1: PRINT CVI(N$);"[";T$;"]";LOC(1)
120 REM Past the end: a record of zero bytes, and EOF
130 GET #1,10: PRINT "EOF";EOF(1);"ZEROS";CVI(N$);ASC(T$)
140 REM PUT without a number after GET #1,5 writes record 6
150 GET #1,5: LSET T$="SIX": PUT #1: PRINT "LOC";LOC(1);"LOF";LOF(1)
160 CLOSE
170 OPEN "REC.DAT" FOR RANDOM AS #2 LEN=20: FIELD #2, 14 AS A$, 6 AS B$
180 GET #2,6: PRINT "[";B$;"]": GET #2,4: PRINT ASC(B$)
190 REM PRINT # and WRITE # fill the record; WRITE # pads it so that CR LF end it
200 PRINT #2, "HI";: PUT #2,7
210 WRITE #2, "W": PUT #2,8: CLOSE
220 OPEN "I",#1,"REC.DAT": A$=INPUT$(120,#1): B$=INPUT$(40,#1)
230 PRINT "[";LEFT$(B$,2);"]";ASC(MID$(B$,3));"[";MID$(B$,21,3);"]";ASC(MID$(B$,39));ASC(MID$(B$,40))
240 CLOSE
250 REM Errors: record 0, a field wider than the record, a short CVI, a full record
260 OPEN "R",#1,"REC.DAT",20: FIELD #1, 20 AS F$
270 PUT #1,0
280 GET #1,-1
290 FIELD #1, 15 AS X$, 6 AS Y$
300 PRINT CVI("A")
310 PRINT #1, STRING$(21,"Z")
320 PRINT CVI(MKI$(-2)); CVS(MKS$(1.5)); CVD(MKD$(-1/3#))
330 A$="LITERAL": LSET A$="NEW": PRINT "[";A$;"]"
340 CLOSE: OPEN "O",#1,"X.DAT": GET #1
350 FIELD #1, 1 AS Q$
360 LIST 330
1000 PRINT "ERROR";ERR;"IN";ERL: RESUME NEXT
