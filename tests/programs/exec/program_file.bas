#!/usr/bin/env basic
10 PRINT "HI"
20 GOTO 40
30 PRINT "NO"
40 PRINT "END"
