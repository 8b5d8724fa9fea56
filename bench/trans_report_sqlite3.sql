-- The transactional report "by devices" as plain SQL for the sqlite3 shell: the
-- session tables filled for the window (1 to 30 November 2026, shift 00:00) and
-- the grouping join, for comparison with the report's own figure.
.output /dev/null
begin;
delete from tmpPLUTotal;
delete from tmpClerkLog;
insert into tmpClerkLog (tmpid, ScaleID, ClerkID, LogINDateTime, LogOUTDateTime, LastClerk,
                         CreateDateTime)
select 'vozod', c.ScaleID, c.ClerkID, c.LogINDateTime, c.LogOUTDateTime, c.LastClerk,
       '2026-12-01T00:00:00.000'
from ClerkLog c
where ((c.LogOUTDateTime >= '2026-10-29T00:00:00.000' and c.LogOUTDateTime <= '2026-11-30T23:45:36.000')
   or (c.LogOUTDateTime >= '2026-11-30T23:45:36.000' and (c.LogINDateTime <= '2026-11-30T23:45:36.000'
       and c.LogINDateTime >= '2026-10-29T00:00:00.000')));
insert into tmpPLUTotal (tmpid, ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, TRANS_TP, LogDateTime,
                         CreateDateTime)
select 'vozod', p.ScaleID, p.TRANS_PLU, p.TRANS_WT, p.TRANS_QTY, p.TRANS_TP, p.LogDateTime,
       '2026-12-01T00:00:00.000'
from PLUTotal p
where p.LogDateTime >= '2026-11-01T00:00:00.000' and p.LogDateTime <= '2026-11-30T23:45:36.000';
select p.scaleid, pl.commodity1, op.name as OpName, c.clerkid, p.trans_plu,
       sum(p.trans_wt) as trans_wt, sum(p.trans_qty) as trans_qty, sum(p.trans_tp) as trans_tp
from tmpplutotal p
join tmpclerklog c on c.scaleid = p.scaleid
join tplu pl on pl.PLUnumber = p.trans_plu
left join scaleopers op on c.clerkid = op.id
where (p.logdatetime >= c.logindatetime) and (p.logdatetime <= c.logoutdatetime)
group by p.scaleid, c.clerkid, p.trans_plu, pl.commodity1, op.name
order by p.scaleid, c.clerkid, p.trans_plu;
delete from tmpPLUTotal;
delete from tmpClerkLog;
commit;
