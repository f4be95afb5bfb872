@ECHO OFF
REM Does the monthly job on the 1st, and says so on the other days.
REM %0\..\ is the directory of this file as it was started, from any drive
REM or directory: the program is taken from there, or else from the PATH.
IF EXIST %0\..\DAYOFMON.COM %0\..\DAYOFMON.COM 1
IF NOT EXIST %0\..\DAYOFMON.COM DAYOFMON 1
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 GOTO FIRST
ECHO Not the 1st: nothing to do today.
GOTO END
:FIRST
ECHO The 1st: time for the monthly job.
:END
