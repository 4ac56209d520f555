-- VORN schema for the embedded SQLite file.
--
-- The declared types matter: SQLite stores any value in any column, but the module reads
-- DATE, DATETIME, DECIMAL(18,4), INTEGER, VARCHAR(n) and BLOB from the declaration to give
-- each result column its kind (date, date-time, number, integer, text of n, bytes).
-- Dates are kept as ISO text ("2025-01-15", "2025-01-15T10:30:00.000"), which sorts and
-- compares in time order.
--
-- Every statement ends with a semicolon at the end of a line; the module runs the file
-- statement by statement. Running it again on a complete database changes nothing.

-- Product categories: a tree by CPParent (top level: '-1').
CREATE TABLE IF NOT EXISTS CP_Type (
    CPID     VARCHAR(20)  NOT NULL PRIMARY KEY,
    CPParent VARCHAR(20)  NOT NULL DEFAULT '-1',
    CPLevel  INTEGER      NOT NULL DEFAULT 0,
    CPOrder  INTEGER,
    CPName   VARCHAR(100),
    CPNo     VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS IX_CP_Type_CPParent ON CP_Type (CPParent);

-- Item dictionary: items grouped by Type, one header row per kind (Type = 'Main').
CREATE TABLE IF NOT EXISTS KH_ZDY (
    ZdyNo    VARCHAR(40)  NOT NULL PRIMARY KEY,
    ZdyName  VARCHAR(200),
    Type     VARCHAR(40),
    MainType VARCHAR(40),
    Note     VARCHAR(200),
    OrderNo  DECIMAL(18,4),
    ZdyFlag  INTEGER,
    HelpType VARCHAR(40),
    valid    VARCHAR(10)
);
CREATE INDEX IF NOT EXISTS IX_KH_ZDY_Type ON KH_ZDY (Type);

-- Products (fabric samples).
CREATE TABLE IF NOT EXISTS CP_YDang (
    CYID       VARCHAR(20)  NOT NULL PRIMARY KEY,
    CYType     VARCHAR(20),
    CYNo       VARCHAR(50),
    CYName     VARCHAR(100),
    CYEName    VARCHAR(200),
    CYSpec     VARCHAR(200),
    CYCF       VARCHAR(200),
    CYECF      VARCHAR(200),
    CYMF       VARCHAR(50),
    CYKZ       VARCHAR(50),
    CYColor    VARCHAR(100),
    CYColorEng VARCHAR(100),
    CYHX       VARCHAR(100),
    CYPriceKg  DECIMAL(18,4),
    CYPriceM   DECIMAL(18,4),
    PBMF       VARCHAR(50),
    PBKZ       VARCHAR(50),
    defstr1    VARCHAR(100),
    DefStr2    VARCHAR(100),
    defstr3    VARCHAR(100),
    defstr4    VARCHAR(100),
    defstr5    VARCHAR(100),
    defstr6    VARCHAR(100),
    defstr7    VARCHAR(100),
    defstr8    VARCHAR(200),
    DefStr9    VARCHAR(200),
    defnote1   VARCHAR(200),
    defnote2   VARCHAR(200),
    defnote3   VARCHAR(200),
    defnote4   VARCHAR(200),
    defnote5   VARCHAR(200),
    CYNote     VARCHAR(500),
    Price1     DECIMAL(18,4),
    Price2     DECIMAL(18,4),
    Price3     DECIMAL(18,4),
    Price4     DECIMAL(18,4),
    Price5     DECIMAL(18,4),
    Price6     DECIMAL(18,4),
    Price7     DECIMAL(18,4),
    TPFlag     INTEGER      DEFAULT 0,
    KCQty      DECIMAL(18,4) DEFAULT 0,
    KCUnit     VARCHAR(20)
);
-- Unique: the entry window counts duplicates itself and names them to the user; the index
-- keeps two saves that race each other from both storing the same number.
CREATE UNIQUE INDEX IF NOT EXISTS IX_CP_YDang_CYNo ON CP_YDang (CYNo);
CREATE INDEX IF NOT EXISTS IX_CP_YDang_CYType ON CP_YDang (CYType);

-- File records of uploaded pictures.
CREATE TABLE IF NOT EXISTS XD_File (
    XFID     VARCHAR(20)  NOT NULL PRIMARY KEY,
    CYID     VARCHAR(20),
    CYNO     VARCHAR(50),
    FileName VARCHAR(200),
    FileDate DATE,
    FileType VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS IX_XD_File_CYID ON XD_File (CYID);

-- Thumbnails (JPEG, 160 x 120) of uploaded pictures; TFID = XD_File.XFID.
CREATE TABLE IF NOT EXISTS TP_File (
    TFID       VARCHAR(20)  NOT NULL PRIMARY KEY,
    WBID       VARCHAR(20),
    TFType     VARCHAR(20),
    FilesOther BLOB,
    Filler     VARCHAR(40),
    Editer     VARCHAR(40),
    EditTime   DATETIME
);
CREATE INDEX IF NOT EXISTS IX_TP_File_WBID ON TP_File (WBID);

-- Stock movements of samples; the signed sum of CRQty * CRFlag is CP_YDang.KCQty.
CREATE TABLE IF NOT EXISTS CK_YP_CR (
    CRID     VARCHAR(20)  NOT NULL PRIMARY KEY,
    CYID     VARCHAR(20),
    CRType   VARCHAR(10),
    CRFlag   INTEGER,
    CRQty    DECIMAL(18,4),
    CRTime   DATE,
    Filler   VARCHAR(40),
    Editer   VARCHAR(40),
    Edittime DATETIME
);
CREATE INDEX IF NOT EXISTS IX_CK_YP_CR_CYID ON CK_YP_CR (CYID);

-- Sample-taking lines; the lines of one document share CKNO.
CREATE TABLE IF NOT EXISTS CP_YDang_KHGet (
    CKID      VARCHAR(20)  NOT NULL PRIMARY KEY,
    CKNO      VARCHAR(20),
    CYID      VARCHAR(20),
    KHName    VARCHAR(200),
    CKYwy     VARCHAR(40),
    CKDate    DATETIME,
    CostPrice DECIMAL(18,4),
    PriceType VARCHAR(20),
    CIF       DECIMAL(18,4),
    HuiLv     DECIMAL(18,4),
    LiRunLv   DECIMAL(18,4),
    RMBPrice  DECIMAL(18,4),
    USDPrice  DECIMAL(18,4),
    CKNote    VARCHAR(500)
);
CREATE INDEX IF NOT EXISTS IX_CP_YDang_KHGet_CKNO ON CP_YDang_KHGet (CKNO);
CREATE INDEX IF NOT EXISTS IX_CP_YDang_KHGet_CKDate ON CP_YDang_KHGet (CKDate);
CREATE INDEX IF NOT EXISTS IX_CP_YDang_KHGet_CYID ON CP_YDang_KHGet (CYID);

-- Counters of the serial numbers: the last sequence drawn per series on BHDate (yyMMdd).
CREATE TABLE IF NOT EXISTS SY_MaxBH (
    Prefix    VARCHAR(10)  NOT NULL,
    TableName VARCHAR(40)  NOT NULL,
    BHDate    VARCHAR(6)   NOT NULL,
    MaxNo     INTEGER      NOT NULL,
    PRIMARY KEY (Prefix, TableName)
);

-- The version of this schema: one row, raised by each script of db/sqlite/upgrade/. The module
-- compares it with its own on every connection, upgrades an older database and refuses a newer
-- one.
CREATE TABLE IF NOT EXISTS SY_Version (
    Id      INTEGER      NOT NULL PRIMARY KEY CHECK (Id = 1),
    Version INTEGER      NOT NULL
);
INSERT INTO SY_Version (Id, Version) SELECT 1, 1 WHERE NOT EXISTS (SELECT 1 FROM SY_Version);
