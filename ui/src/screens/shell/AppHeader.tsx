import type { ComponentType } from 'react';
import { Link, NavLink } from 'react-router';
import { ChartIcon, GearIcon, HomeIcon, PeopleIcon, QuestionIcon } from '../../common/icons';
import { SHORTCUT_KEYS, type Shortcut } from '../../common/shortcuts';
import { NewTaskButton } from './NewTaskButton';
import { SoundSidebarToggle } from './SoundSidebarToggle';

function HeaderNavLink({
  to,
  label,
  Icon,
  shortcut,
}: {
  to: string;
  label: string;
  Icon: ComponentType<{ className?: string }>;
  shortcut: Shortcut;
}) {
  // NavLink marks "/" current only on "/" itself, and "/data" on "/data" and below it.
  // The links have no hover label; their keys show in the desktop's tooltip.
  return (
    <NavLink
      to={to}
      title={SHORTCUT_KEYS[shortcut].label}
      aria-keyshortcuts={SHORTCUT_KEYS[shortcut].aria}
      className={({ isActive }) =>
        `flex items-center gap-1 text-xs font-medium transition-colors duration-100 hover:text-font/80 hover:active:text-font/90 rounded-sm focus-ring ${
          isActive ? 'text-[#d6d6d6]' : 'text-font/50'
        }`
      }
    >
      <Icon className="size-[1em]" />
      {label}
    </NavLink>
  );
}

function RoundLink({ to, label, Icon }: { to: string; label: string; Icon: ComponentType<{ className?: string }> }) {
  return (
    <Link to={to} className="group round-icon">
      <Icon className="size-6" />
      <span className="hover-label">{label}</span>
    </Link>
  );
}

export function AppHeader() {
  return (
    <header className="relative z-10 flex h-10 items-center justify-between bg-dark200 px-5 py-1 shadow-sm shadow-black/10">
      <div className="flex items-center gap-2">
        <SoundSidebarToggle />
        <nav aria-label="Main" className="ml-5 flex items-center gap-5">
          <HeaderNavLink to="/" label="Home" Icon={HomeIcon} shortcut="home" />
          <HeaderNavLink to="/data" label="Data" Icon={ChartIcon} shortcut="data" />
          <HeaderNavLink to="/settings" label="Settings" Icon={GearIcon} shortcut="settings" />
        </nav>
      </div>
      <div className="flex items-center gap-5">
        <NewTaskButton />
        <RoundLink to="/why" label="Why ?" Icon={QuestionIcon} />
        <RoundLink to="/who" label="Who ?" Icon={PeopleIcon} />
      </div>
    </header>
  );
}
