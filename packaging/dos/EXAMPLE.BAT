@ECHO OFF
REM Does the monthly job on the 1st, and says so on the other days.
DAYOFMON 1
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 GOTO FIRST
ECHO Not the 1st: nothing to do today.
GOTO END
:FIRST
ECHO The 1st: time for the monthly job.
:END
