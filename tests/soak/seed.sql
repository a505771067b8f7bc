-- The soak's databases: tables of mixed column types, NULLs, Hangul and emoji, an empty table,
-- names that need backquotes, and one table of 200,000 rows. Every table has an integer key `id`
-- and a plain text column `txt` (never NULL), which the soak compares with the server's own.
create database soak1;
use soak1;
create table mixed (
  id int primary key, txt varchar(40) not null, b tinyint(1), i int, u bigint unsigned,
  d decimal(12,3), f float, g double, dt date, tm time(3), ts datetime(6), ch char(5),
  e enum('a','b'), st set('x','y'), tx text, bl blob, bt bit(9), j json, yr year);
insert into mixed values
  (1, 'plain', 1, -5, 18446744073709551615, 123.456, 1.5, 2.25, '2024-02-29', '-838:59:59.000',
   '2038-01-19 03:14:07.999999', 'ab', 'a', 'x,y', 'line one\nline two', 0x00FF10, b'101010101',
   '{"k": [1, 2]}', 2024),
  (2, '한글 😀 text', null, null, null, null, null, null, null, null, null, null, null, null, null,
   null, null, null, null),
  (3, 'tab\there', 0, 0, 0, 0, 0, 0, '1000-01-01', '00:00:00', '1970-01-01 00:00:01', '', 'b', '',
   '', '', b'0', 'null', 1901);
create table empty_t (id int primary key, txt varchar(10) not null);
create table `odd name;` (id int primary key, txt varchar(10) not null);
insert into `odd name;` values (1, 'odd'), (2, 'o`dd');
create table scratch (id int auto_increment primary key, txt varchar(200) not null);
insert into scratch (txt) values ('one'), ('two'), ('three');
create table big (id int primary key, txt varchar(40) not null, n int, note text);
insert into big select seq, concat('row ', seq, ' ', left(md5(seq), seq % 17)), seq % 1000,
  if(seq % 7 = 0, null, repeat('n', seq % 50)) from seq_1_to_200000;

create database soak2;
use soak2;
create table `표` (id int primary key, txt varchar(20) not null);
insert into `표` values (1, '한글'), (2, '😀 emoji'), (3, 'mixed 한 😀');
create table t (id int primary key, txt varchar(20) not null, v varchar(5));
insert into t values (1, 'a', null), (2, 'b', 'x');

create database `soak 3`;
use `soak 3`;
create table x (id int primary key, txt varchar(20) not null);
insert into x values (10, 'ten');
