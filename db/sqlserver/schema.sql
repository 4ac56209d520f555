-- VORN schema for Microsoft SQL Server: the tables, their indexes and the three procedures
-- the module calls (Get_SY_MaxBH, P_Select_CP_YDang, P_Select_Get_CP_YDang).
--
-- Run it on an empty database with sqlcmd (see docs/database.md):
--     sqlcmd -S host -d vorn -U user -i db/sqlserver/schema.sql
-- Running it again keeps the tables and their rows and replaces the procedures.
--
-- Text columns are NVARCHAR so that Chinese text does not depend on the server's code page.
-- Pinyin initials are not a server function here: the module computes them itself.

SET NOCOUNT ON;
GO

-- Product categories: a tree by CPParent (top level: '-1').
IF OBJECT_ID(N'dbo.CP_Type', N'U') IS NULL
CREATE TABLE dbo.CP_Type (
    CPID     NVARCHAR(20)  NOT NULL PRIMARY KEY,
    CPParent NVARCHAR(20)  NOT NULL DEFAULT '-1',
    CPLevel  INT      NOT NULL DEFAULT 0,
    CPOrder  INT,
    CPName   NVARCHAR(100),
    CPNo     NVARCHAR(50)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CP_Type_CPParent' AND object_id = OBJECT_ID(N'dbo.CP_Type'))
    CREATE INDEX IX_CP_Type_CPParent ON dbo.CP_Type (CPParent);
GO

-- Item dictionary: items grouped by Type, one header row per kind (Type = 'Main').
IF OBJECT_ID(N'dbo.KH_ZDY', N'U') IS NULL
CREATE TABLE dbo.KH_ZDY (
    ZdyNo    NVARCHAR(40)  NOT NULL PRIMARY KEY,
    ZdyName  NVARCHAR(200),
    Type     NVARCHAR(40),
    MainType NVARCHAR(40),
    Note     NVARCHAR(200),
    OrderNo  DECIMAL(18,4),
    ZdyFlag  INT,
    HelpType NVARCHAR(40),
    valid    NVARCHAR(10)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_KH_ZDY_Type' AND object_id = OBJECT_ID(N'dbo.KH_ZDY'))
    CREATE INDEX IX_KH_ZDY_Type ON dbo.KH_ZDY (Type);
GO

-- Products (fabric samples).
IF OBJECT_ID(N'dbo.CP_YDang', N'U') IS NULL
CREATE TABLE dbo.CP_YDang (
    CYID       NVARCHAR(20)  NOT NULL PRIMARY KEY,
    CYType     NVARCHAR(20),
    CYNo       NVARCHAR(50),
    CYName     NVARCHAR(100),
    CYEName    NVARCHAR(200),
    CYSpec     NVARCHAR(200),
    CYCF       NVARCHAR(200),
    CYECF      NVARCHAR(200),
    CYMF       NVARCHAR(50),
    CYKZ       NVARCHAR(50),
    CYColor    NVARCHAR(100),
    CYColorEng NVARCHAR(100),
    CYHX       NVARCHAR(100),
    CYPriceKg  DECIMAL(18,4),
    CYPriceM   DECIMAL(18,4),
    PBMF       NVARCHAR(50),
    PBKZ       NVARCHAR(50),
    defstr1    NVARCHAR(100),
    DefStr2    NVARCHAR(100),
    defstr3    NVARCHAR(100),
    defstr4    NVARCHAR(100),
    defstr5    NVARCHAR(100),
    defstr6    NVARCHAR(100),
    defstr7    NVARCHAR(100),
    defstr8    NVARCHAR(200),
    DefStr9    NVARCHAR(200),
    defnote1   NVARCHAR(200),
    defnote2   NVARCHAR(200),
    defnote3   NVARCHAR(200),
    defnote4   NVARCHAR(200),
    defnote5   NVARCHAR(200),
    CYNote     NVARCHAR(500),
    Price1     DECIMAL(18,4),
    Price2     DECIMAL(18,4),
    Price3     DECIMAL(18,4),
    Price4     DECIMAL(18,4),
    Price5     DECIMAL(18,4),
    Price6     DECIMAL(18,4),
    Price7     DECIMAL(18,4),
    TPFlag     INT      DEFAULT 0,
    KCQty      DECIMAL(18,4) DEFAULT 0,
    KCUnit     NVARCHAR(20)
);
GO
-- Unique among the numbered products: the entry window counts duplicates itself and names
-- them to the user; the index keeps two saves that race each other from both storing one number.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CP_YDang_CYNo' AND object_id = OBJECT_ID(N'dbo.CP_YDang'))
    CREATE UNIQUE INDEX IX_CP_YDang_CYNo ON dbo.CP_YDang (CYNo) WHERE CYNo IS NOT NULL;
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CP_YDang_CYType' AND object_id = OBJECT_ID(N'dbo.CP_YDang'))
    CREATE INDEX IX_CP_YDang_CYType ON dbo.CP_YDang (CYType);
GO

-- File records of uploaded pictures.
IF OBJECT_ID(N'dbo.XD_File', N'U') IS NULL
CREATE TABLE dbo.XD_File (
    XFID     NVARCHAR(20)  NOT NULL PRIMARY KEY,
    CYID     NVARCHAR(20),
    CYNO     NVARCHAR(50),
    FileName NVARCHAR(200),
    FileDate DATE,
    FileType NVARCHAR(20)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_XD_File_CYID' AND object_id = OBJECT_ID(N'dbo.XD_File'))
    CREATE INDEX IX_XD_File_CYID ON dbo.XD_File (CYID);
GO

-- Thumbnails (JPEG, 160 x 120) of uploaded pictures; TFID = XD_File.XFID.
IF OBJECT_ID(N'dbo.TP_File', N'U') IS NULL
CREATE TABLE dbo.TP_File (
    TFID       NVARCHAR(20)  NOT NULL PRIMARY KEY,
    WBID       NVARCHAR(20),
    TFType     NVARCHAR(20),
    FilesOther VARBINARY(MAX),
    Filler     NVARCHAR(40),
    Editer     NVARCHAR(40),
    EditTime   DATETIME
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_TP_File_WBID' AND object_id = OBJECT_ID(N'dbo.TP_File'))
    CREATE INDEX IX_TP_File_WBID ON dbo.TP_File (WBID);
GO

-- Stock movements of samples; the signed sum of CRQty * CRFlag is CP_YDang.KCQty.
IF OBJECT_ID(N'dbo.CK_YP_CR', N'U') IS NULL
CREATE TABLE dbo.CK_YP_CR (
    CRID     NVARCHAR(20)  NOT NULL PRIMARY KEY,
    CYID     NVARCHAR(20),
    CRType   NVARCHAR(10),
    CRFlag   INT,
    CRQty    DECIMAL(18,4),
    CRTime   DATE,
    Filler   NVARCHAR(40),
    Editer   NVARCHAR(40),
    Edittime DATETIME
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CK_YP_CR_CYID' AND object_id = OBJECT_ID(N'dbo.CK_YP_CR'))
    CREATE INDEX IX_CK_YP_CR_CYID ON dbo.CK_YP_CR (CYID);
GO

-- Sample-taking lines; the lines of one document share CKNO.
IF OBJECT_ID(N'dbo.CP_YDang_KHGet', N'U') IS NULL
CREATE TABLE dbo.CP_YDang_KHGet (
    CKID      NVARCHAR(20)  NOT NULL PRIMARY KEY,
    CKNO      NVARCHAR(20),
    CYID      NVARCHAR(20),
    KHName    NVARCHAR(200),
    CKYwy     NVARCHAR(40),
    CKDate    DATETIME,
    CostPrice DECIMAL(18,4),
    PriceType NVARCHAR(20),
    CIF       DECIMAL(18,4),
    HuiLv     DECIMAL(18,4),
    LiRunLv   DECIMAL(18,4),
    RMBPrice  DECIMAL(18,4),
    USDPrice  DECIMAL(18,4),
    CKNote    NVARCHAR(500)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CP_YDang_KHGet_CKNO' AND object_id = OBJECT_ID(N'dbo.CP_YDang_KHGet'))
    CREATE INDEX IX_CP_YDang_KHGet_CKNO ON dbo.CP_YDang_KHGet (CKNO);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CP_YDang_KHGet_CKDate' AND object_id = OBJECT_ID(N'dbo.CP_YDang_KHGet'))
    CREATE INDEX IX_CP_YDang_KHGet_CKDate ON dbo.CP_YDang_KHGet (CKDate);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_CP_YDang_KHGet_CYID' AND object_id = OBJECT_ID(N'dbo.CP_YDang_KHGet'))
    CREATE INDEX IX_CP_YDang_KHGet_CYID ON dbo.CP_YDang_KHGet (CYID);
GO

-- Counters of the serial numbers: the last sequence drawn per series on BHDate (yyMMdd).
IF OBJECT_ID(N'dbo.SY_MaxBH', N'U') IS NULL
CREATE TABLE dbo.SY_MaxBH (
    Prefix    NVARCHAR(10)  NOT NULL,
    TableName NVARCHAR(40)  NOT NULL,
    BHDate    NVARCHAR(6)   NOT NULL,
    MaxNo     INT      NOT NULL,
    PRIMARY KEY (Prefix, TableName)
);
GO

-- The version of this schema: one row, raised by each script of db/sqlserver/upgrade/. The
-- module compares it with its own on every connection, upgrades an older database and refuses
-- a newer one.
IF OBJECT_ID(N'dbo.SY_Version', N'U') IS NULL
CREATE TABLE dbo.SY_Version (
    Id      INT      NOT NULL PRIMARY KEY CHECK (Id = 1),
    Version INT      NOT NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM dbo.SY_Version)
    INSERT INTO dbo.SY_Version (Id, Version) VALUES (1, 1);
GO

-- Get_SY_MaxBH: a new number of a series, as one row with the column MaxBH.
-- The number is @Prefix + yyMMdd (the server's date) + the day's sequence padded with zeros
-- to @Number digits, e.g. exec Get_SY_MaxBH 'CP','CP_Type',4,1 -> CP2501150001. Only the
-- series below are known; any other (prefix, table) gives no row. A number already used as
-- a key of its series is skipped. The counter row stays locked until the caller's
-- transaction ends, so a rollback gives the number back and two sessions never get the same
-- one. @Flag is accepted for the callers' sake and not used.
IF OBJECT_ID(N'dbo.Get_SY_MaxBH', N'P') IS NOT NULL
    DROP PROCEDURE dbo.Get_SY_MaxBH;
GO
CREATE PROCEDURE dbo.Get_SY_MaxBH
    @Prefix    NVARCHAR(10),
    @TableName NVARCHAR(40),
    @Number    INT,
    @Flag      INT = 1
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Key NVARCHAR(60) =
        CASE
            WHEN @Prefix = N'CP' AND @TableName = N'CP_Type'        THEN N'CP_Type.CPID'
            WHEN @Prefix = N'SY' AND @TableName = N'KH_ZDY'         THEN N'KH_ZDY.ZdyNo'
            WHEN @Prefix = N''   AND @TableName = N'CP_YDang'       THEN N'CP_YDang.CYID'
            WHEN @Prefix = N'YP' AND @TableName = N'XD_File'        THEN N'XD_File.XFID'
            WHEN @Prefix = N'RK' AND @TableName = N'CK_YP_CR'       THEN N'CK_YP_CR.CRID'
            WHEN @Prefix = N''   AND @TableName = N'CP_YDang_KHGet' THEN N'CP_YDang_KHGet.CKNO'
            WHEN @Prefix = N'CK' AND @TableName = N'CP_YDang_KHGet' THEN N'CP_YDang_KHGet.CKID'
        END;
    IF @Key IS NULL
    BEGIN
        SELECT CAST(NULL AS NVARCHAR(30)) AS MaxBH WHERE 1 = 0;
        RETURN;
    END;
    DECLARE @Width INT = CASE WHEN @Number < 1 THEN 1 WHEN @Number > 9 THEN 9 ELSE @Number END;
    DECLARE @Table NVARCHAR(40) = LEFT(@Key, CHARINDEX(N'.', @Key) - 1);
    DECLARE @Today NVARCHAR(6) = CONVERT(NVARCHAR(6), GETDATE(), 12); -- yymmdd
    DECLARE @No INT, @Seq NVARCHAR(10), @MaxBH NVARCHAR(30), @Used BIT;

    BEGIN TRANSACTION; -- nests in the caller's transaction: its rollback undoes the draw
    IF NOT EXISTS (SELECT 1 FROM dbo.SY_MaxBH WITH (UPDLOCK, HOLDLOCK)
                   WHERE Prefix = @Prefix AND TableName = @Table)
        INSERT INTO dbo.SY_MaxBH (Prefix, TableName, BHDate, MaxNo)
        VALUES (@Prefix, @Table, N'', 0);
    WHILE 1 = 1
    BEGIN
        UPDATE dbo.SY_MaxBH
           SET @No = MaxNo = CASE WHEN BHDate = @Today THEN MaxNo + 1 ELSE 1 END,
               BHDate = @Today
         WHERE Prefix = @Prefix AND TableName = @Table;
        SET @Seq = CAST(@No AS NVARCHAR(10));
        IF LEN(@Seq) < @Width
            SET @Seq = RIGHT(REPLICATE(N'0', @Width) + @Seq, @Width);
        SET @MaxBH = @Prefix + @Today + @Seq;
        SET @Used = 0;
        IF @Key = N'CP_Type.CPID' AND EXISTS (SELECT 1 FROM dbo.CP_Type WHERE CPID = @MaxBH) SET @Used = 1;
        IF @Key = N'KH_ZDY.ZdyNo' AND EXISTS (SELECT 1 FROM dbo.KH_ZDY WHERE ZdyNo = @MaxBH) SET @Used = 1;
        IF @Key = N'CP_YDang.CYID' AND EXISTS (SELECT 1 FROM dbo.CP_YDang WHERE CYID = @MaxBH) SET @Used = 1;
        IF @Key = N'XD_File.XFID' AND EXISTS (SELECT 1 FROM dbo.XD_File WHERE XFID = @MaxBH) SET @Used = 1;
        IF @Key = N'CK_YP_CR.CRID' AND EXISTS (SELECT 1 FROM dbo.CK_YP_CR WHERE CRID = @MaxBH) SET @Used = 1;
        IF @Key = N'CP_YDang_KHGet.CKNO' AND EXISTS (SELECT 1 FROM dbo.CP_YDang_KHGet WHERE CKNO = @MaxBH) SET @Used = 1;
        IF @Key = N'CP_YDang_KHGet.CKID' AND EXISTS (SELECT 1 FROM dbo.CP_YDang_KHGet WHERE CKID = @MaxBH) SET @Used = 1;
        IF @Used = 0 BREAK;
    END;
    COMMIT TRANSACTION;
    SELECT @MaxBH AS MaxBH;
END;
GO

-- P_Select_CP_YDang: products with their category name CPName, ordered by CYNo.
--   @PState 0: the products of category @CYType and of all its sub-categories;
--   @PState 1: the product whose key or number is the scanned @Code;
--   @PState 2: the products whose number is LIKE @Code ('%' + text + '%').
-- Any other mode gives the columns and no row.
IF OBJECT_ID(N'dbo.P_Select_CP_YDang', N'P') IS NOT NULL
    DROP PROCEDURE dbo.P_Select_CP_YDang;
GO
CREATE PROCEDURE dbo.P_Select_CP_YDang
    @Code   NVARCHAR(100),
    @PState INT,
    @CYType NVARCHAR(20)
AS
BEGIN
    SET NOCOUNT ON;
    IF @PState = 0
    BEGIN
        WITH Sub (CPID, Depth) AS (
            SELECT CPID, 0 FROM dbo.CP_Type WHERE CPID = @CYType
            UNION ALL
            SELECT C.CPID, S.Depth + 1 FROM dbo.CP_Type C JOIN Sub S ON C.CPParent = S.CPID
            WHERE S.Depth < 50
        )
        SELECT A.*, B.CPName
          FROM dbo.CP_YDang A LEFT JOIN dbo.CP_Type B ON B.CPID = A.CYType
         WHERE A.CYType IN (SELECT CPID FROM Sub)
         ORDER BY A.CYNo
        OPTION (MAXRECURSION 100);
    END
    ELSE IF @PState = 1
        SELECT A.*, B.CPName
          FROM dbo.CP_YDang A LEFT JOIN dbo.CP_Type B ON B.CPID = A.CYType
         WHERE A.CYID = @Code OR A.CYNo = @Code
         ORDER BY A.CYNo;
    ELSE IF @PState = 2
        SELECT A.*, B.CPName
          FROM dbo.CP_YDang A LEFT JOIN dbo.CP_Type B ON B.CPID = A.CYType
         WHERE A.CYNo LIKE @Code
         ORDER BY A.CYNo;
    ELSE
        SELECT A.*, B.CPName
          FROM dbo.CP_YDang A LEFT JOIN dbo.CP_Type B ON B.CPID = A.CYType
         WHERE 1 = 0;
END;
GO

-- P_Select_Get_CP_YDang: sample-taking lines with the product's descriptive columns and its
-- category name, ordered by CKNO, CKID.
--   @PState 0: lines dated from @Begdate up to, not including, @EndDate ('yyyy-MM-dd');
--   @PState 3: the lines of the document whose number is @CKID.
-- Any other mode gives the columns and no row.
IF OBJECT_ID(N'dbo.P_Select_Get_CP_YDang', N'P') IS NOT NULL
    DROP PROCEDURE dbo.P_Select_Get_CP_YDang;
GO
CREATE PROCEDURE dbo.P_Select_Get_CP_YDang
    @CKID    NVARCHAR(20),
    @Begdate NVARCHAR(10),
    @EndDate NVARCHAR(10),
    @PState  INT
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @From DATETIME = NULL, @To DATETIME = NULL;
    IF @PState = 0
    BEGIN
        -- yyyymmdd (style 112) reads the same under every language setting of the server.
        SET @From = TRY_CONVERT(DATETIME, REPLACE(@Begdate, N'-', N''), 112);
        SET @To = TRY_CONVERT(DATETIME, REPLACE(@EndDate, N'-', N''), 112);
    END;
    SELECT A.*, B.CYNo, B.CYName, B.CYEName, B.CYSpec, B.CYCF, B.CYECF, B.CYMF, B.CYKZ,
           B.CYColor, B.CYColorEng, C.CPName
      FROM dbo.CP_YDang_KHGet A
      LEFT JOIN dbo.CP_YDang B ON B.CYID = A.CYID
      LEFT JOIN dbo.CP_Type C ON C.CPID = B.CYType
     WHERE (@PState = 0 AND A.CKDate >= @From AND A.CKDate < @To)
        OR (@PState = 3 AND A.CKNO = @CKID)
     ORDER BY A.CKNO, A.CKID;
END;
GO
