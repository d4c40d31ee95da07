import { DotsVerticalIcon } from '../../common/icons';
import { DeferredMenu } from './DeferredMenu';
import { todayTasksMenuButton } from './menuLooks';

export function TodayTasksMenu() {
  const label = 'Today tasks menu';
  return (
    <DeferredMenu label={label} className={todayTasksMenuButton} glyph={<DotsVerticalIcon className="size-5" />}>
      {(menus, buttonRef) => <menus.TodayTasksHeadlessMenu label={label} buttonRef={buttonRef} />}
    </DeferredMenu>
  );
}
