@ECHO OFF
REM Die Einrichtung der Nebelinsel, vom Installationsprogramm aufgerufen.
ECHO Die Nebelinsel wird eingerichtet.
IF EXIST BLASTER.SND KLANG.COM BLASTER.SND
ECHO Einrichtung beendet>SETUP.LOG
