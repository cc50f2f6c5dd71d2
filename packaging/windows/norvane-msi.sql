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
