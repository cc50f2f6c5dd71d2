-- Run by msibuild on the package wixl writes (cmake/NorvaneWindowsPackages.cmake),
-- one query a line; lines that do not start with a capital letter are left out.
--
-- The registry entries written "HKMU": the user's or the machine's hive as the
-- install is for the user alone or for all users, which the Registry table
-- writes -1 (wixl writes 4, which Windows Installer does not know).
UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4
-- The install folder is chosen after AppSearch has read the remembered one, in
-- the UI as in the install itself (wixl puts these after ExecuteAction in the UI).
UPDATE `InstallUISequence` SET `Sequence` = 51 WHERE `Action` = 'RememberedUserFolder'
UPDATE `InstallUISequence` SET `Sequence` = 52 WHERE `Action` = 'RememberedMachineFolder'
UPDATE `InstallUISequence` SET `Sequence` = 53 WHERE `Action` = 'UserProgramsFolder'
-- The pages of the installer's own UI (the tables of packaging/windows/ui, which
-- wixl cannot write): the welcome and the folder before the install, the
-- progress during it, and at the end the finish (or cancelled, or failed)
-- page. /qn shows none of them.
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('WelcomeDlg', 'NOT Installed', 1297)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('ProgressDlg', 1299)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('ExitDlg', -1)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('UserExitDlg', -2)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('FatalErrorDlg', -3)
INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'Normal')
