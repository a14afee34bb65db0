10 REM CHAIN keeps what COMMON names, wherever the COMMON stands
20 COMMON N%, T$
30 DIM A(3), S$(2): N%=42: T$="IN THE TEXT": U$="NOT KEPT": V=9
40 FOR I=0 TO 3: A(I)=I*I: NEXT: S$(1)=STRING$(3,"*"): S$(2)="A"+"B"
50 DEFINT K: K=2.5: PRINT "BEFORE:";N%;T$;A(3);S$(1);S$(2);V;K
60 CHAIN "PART2"
70 PRINT "NOT REACHED"
80 END
90 COMMON A(), S$()
