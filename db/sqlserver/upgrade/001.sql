-- Version 1, from a database made before the schema had a version: the version table and
-- nothing else; the tables of the module and the procedures stay as they are, rows and all.
--
-- The scripts of this folder are numbered: NNN.sql takes a database of version NNN - 1 to NNN
-- and ends by recording NNN. The module runs the ones a database lacks, in number order and in
-- one transaction; by hand, as the owner of the tables, one after the other:
--     sqlcmd -S host -d vorn -U user -b -i db/sqlserver/upgrade/001.sql
-- The statements run as one transaction: a failure leaves the database as it was.

SET NOCOUNT ON;
SET XACT_ABORT ON;
GO
BEGIN TRANSACTION;
GO
IF OBJECT_ID(N'dbo.SY_Version', N'U') IS NULL
CREATE TABLE dbo.SY_Version (
    Id      INT      NOT NULL PRIMARY KEY CHECK (Id = 1),
    Version INT      NOT NULL
);
GO
INSERT INTO dbo.SY_Version (Id, Version) VALUES (1, 1);
GO
COMMIT TRANSACTION;
GO
SET XACT_ABORT OFF;
GO
