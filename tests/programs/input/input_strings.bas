10 INPUT A$
20 PRINT "[";A$;"]"
30 INPUT A$
40 PRINT "[";A$;"]"
50 INPUT A$
60 PRINT "[";A$;"]"
70 INPUT A$,N
80 PRINT "[";A$;"]";N
