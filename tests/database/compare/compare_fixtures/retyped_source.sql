-- A procedure whose parameters the target has with other types, and the
-- procedure and trigger that call it, with the same text on both sides.
CREATE PROCEDURE P (A VARCHAR(10))
RETURNS (X VARCHAR(20))
AS
BEGIN
  X = A || 'z';
  SUSPEND;
END;
COMMIT;
CREATE PROCEDURE Q
RETURNS (Y VARCHAR(20))
AS
BEGIN
  SELECT X FROM P('1') INTO :Y;
  SUSPEND;
END;
CREATE TABLE T (ID INTEGER, V VARCHAR(20));
COMMIT;
CREATE TRIGGER T_BI FOR T BEFORE INSERT
AS
BEGIN
  SELECT X FROM P('1') INTO NEW.V;
END;
COMMIT;
