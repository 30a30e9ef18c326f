-- The worker's operation locations and the location orders: library-wide
-- (location_sort) and each worker's own (location_sort_wkr), per operation
-- type (1 cataloguing).

CREATE TABLE user_location (
  wkr_no   VARCHAR(20) NOT NULL,
  location VARCHAR(10) NOT NULL,
  CONSTRAINT PK_USER_LOCATION PRIMARY KEY (wkr_no, location)
);

CREATE TABLE location_sort (
  oper_type INTEGER NOT NULL,
  location  VARCHAR(10) NOT NULL,
  sequence  INTEGER NOT NULL,
  CONSTRAINT PK_LOCATION_SORT PRIMARY KEY (oper_type, location)
);

CREATE TABLE location_sort_wkr (
  wkr_no    VARCHAR(20) NOT NULL,
  oper_type INTEGER NOT NULL,
  location  VARCHAR(10) NOT NULL,
  sequence  INTEGER NOT NULL,
  CONSTRAINT PK_LOCATION_SORT_WKR PRIMARY KEY (wkr_no, oper_type, location)
);

INSERT INTO location_sort VALUES (1, '01005', 1);
INSERT INTO location_sort VALUES (1, '01001', 2);
INSERT INTO location_sort VALUES (1, '01002', 3);
INSERT INTO location_sort VALUES (1, '01003', 4);
INSERT INTO location_sort VALUES (1, '01004', 5);
INSERT INTO location_sort VALUES (1, '02001', 6);
INSERT INTO location_sort VALUES (2, '01001', 1);
INSERT INTO location_sort VALUES (2, '02001', 2);

-- The first worker may work everywhere, in the library-wide order.
INSERT INTO user_location VALUES ('ROOT', '01001');
INSERT INTO user_location VALUES ('ROOT', '01002');
INSERT INTO user_location VALUES ('ROOT', '01003');
INSERT INTO user_location VALUES ('ROOT', '01004');
INSERT INTO user_location VALUES ('ROOT', '01005');
INSERT INTO user_location VALUES ('ROOT', '02001');
INSERT INTO user_location VALUES ('ROOT', '99999');

INSERT INTO location_sort_wkr VALUES ('ROOT', 1, '01005', 1);
INSERT INTO location_sort_wkr VALUES ('ROOT', 1, '01001', 2);
INSERT INTO location_sort_wkr VALUES ('ROOT', 1, '01002', 3);
INSERT INTO location_sort_wkr VALUES ('ROOT', 1, '01003', 4);
INSERT INTO location_sort_wkr VALUES ('ROOT', 1, '01004', 5);
INSERT INTO location_sort_wkr VALUES ('ROOT', 1, '02001', 6);
