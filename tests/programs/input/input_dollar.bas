10 A$=INPUT$(3)
20 PRINT "[";A$;"]"
30 B$=INPUT$(0)
